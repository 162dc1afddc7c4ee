#pragma once
// The reporter of an interactive run: every event as the line it carries, on the console.
#include "terminal/console.h"
#include "vcenter/reporter.h"

namespace vcenter {

class ConsoleReporter : public Reporter {
 public:
  explicit ConsoleReporter(terminal::Console& console) : console_(console) {}
  void outcome(const Outcome& outcome) override;
  void warning(const Warning& warning) override;
  void progress(const Progress& progress) override;
  void progress_done() override;

 private:
  void show(const Shown& line);

  terminal::Console& console_;
};

}  // namespace vcenter
