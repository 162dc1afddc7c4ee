#pragma once
// A reporter that keeps what the manager reported, in order, and hands each event on to
// another reporter when given one (the console's, to keep the lines as well).
#include <string>
#include <vector>

#include "vcenter/reporter.h"

namespace testbed {

class RecordingReporter : public vcenter::Reporter {
 public:
  explicit RecordingReporter(vcenter::Reporter* also = nullptr) : also_(also) {}

  void outcome(const vcenter::Outcome& outcome) override {
    outcomes.push_back(outcome);
    if (also_) also_->outcome(outcome);
  }
  void warning(const vcenter::Warning& warning) override {
    warnings.push_back(warning);
    if (also_) also_->warning(warning);
  }
  void progress(const vcenter::Progress& progress) override {
    progresses.push_back(progress);
    if (also_) also_->progress(progress);
  }
  void progress_done() override {
    if (also_) also_->progress_done();
  }

  std::vector<vcenter::Outcome> outcomes;
  std::vector<vcenter::Warning> warnings;
  std::vector<vcenter::Progress> progresses;

 private:
  vcenter::Reporter* also_;
};

}  // namespace testbed
