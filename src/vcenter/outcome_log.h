#pragma once
// A reporter that keeps each object's outcome for a results document and hands every event
// on to the reporter that shows it, so the console's lines stay as they are.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/results.h"
#include "vcenter/reporter.h"

namespace vcenter {

// One object as the document lists it.
struct ObjectRecord {
  std::string name = {};
  bool ok = false;
  std::string error = {};                  // why it failed; empty when ok
  std::string produced = {};               // what its task gave back, e.g. the snapshot made
  std::vector<std::string> warnings = {};  // each text once, in the order told
  bool operator==(const ObjectRecord&) const = default;
};

// A warning that concerns no object, or one that no outcome followed.
struct LooseWarning {
  std::string object;
  std::string text;
  bool operator==(const LooseWarning&) const = default;
};

class OutcomeLog : public Reporter {
 public:
  explicit OutcomeLog(Reporter& shown) : shown_(shown) {}

  void outcome(const Outcome& outcome) override;
  void warning(const Warning& warning) override;
  void progress(const Progress& progress) override { shown_.progress(progress); }
  void progress_done() override { shown_.progress_done(); }

  // The outcomes of an operation that gives Results rather than reporting (the DNS sync).
  void add(const base::Results& results);

  // In the order first handled; an object handled again keeps its place and takes the later
  // outcome.
  const std::vector<ObjectRecord>& objects() const { return objects_; }
  std::vector<LooseWarning> loose_warnings() const;

 private:
  void record(const std::string& name, bool ok, const std::string& reason,
              const std::string& produced);

  Reporter& shown_;
  std::vector<ObjectRecord> objects_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<LooseWarning> warnings_;  // every warning, in order
  // The texts told of an object before its outcome.
  std::unordered_map<std::string, std::vector<std::string>> early_;
};

}  // namespace vcenter
