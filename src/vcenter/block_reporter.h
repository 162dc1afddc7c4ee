#pragma once
// A reporter that keeps each object's events apart while several objects run at once and
// hands them on as one block when the object ends, so that no two objects' lines mix.
// Events that come while no object is selected (a renewed session) go on at once. A state
// that the next line replaces (a task's percentage) is not kept: the twin shows its own.
#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "vcenter/reporter.h"

namespace vcenter {

class BlockReporter : public Reporter {
 public:
  BlockReporter(Reporter& inner, std::size_t objects) : inner_(inner), blocks_(objects) {}

  // The object whose block takes the events from now on; none: straight on.
  void select(std::optional<std::size_t> object) { selected_ = object; }
  // Erases the transient line and hands the object's events on, in their order.
  void flush(std::size_t object);

  void outcome(const Outcome& outcome) override;
  void warning(const Warning& warning) override;
  void progress(const Progress& progress) override;
  void progress_done() override;

 private:
  using Event = std::variant<Outcome, Warning, Progress>;

  Reporter& inner_;
  std::vector<std::vector<Event>> blocks_;
  std::optional<std::size_t> selected_;
};

}  // namespace vcenter
