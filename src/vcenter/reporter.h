#pragma once
// Where the manager's operations tell what they did: one outcome per object, warnings on
// the way and progress. The console prints them as lines; another reporter may keep them
// as records (a JSON writer, a test). Each event also carries the line the console shows
// for it, so that the console stays as it is while the records stay free of markup.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcenter {

// A line as the console shows it: markup with its values; empty markup for none.
struct Shown {
  std::string_view markup = {};
  std::vector<std::string> values = {};
};

// How one operation on one object ended.
struct Outcome {
  std::string object;          // the VM or host name as given
  std::string_view operation;  // the operation's key, e.g. "power_off_vm"
  bool ok = false;
  // Why it failed ("not found", the task's info.error, a failure's text), or why it
  // succeeded with nothing to do ("already powered off"); empty after a task's success.
  std::string reason;
  std::string produced;  // what a task gave back, e.g. the snapshot created; else empty
  Shown line;
};

// Something worth knowing that does not decide the outcome by itself.
struct Warning {
  std::string object;  // empty when it concerns no one object
  std::string text;    // the plain text, e.g. "already powered off"
  Shown line;
};

// A step on the way: an operation's opening, the object in hand, a task's progress and
// end, a note. `lasting` is false for a state that the next line replaces (a percentage).
struct Progress {
  std::string object;
  std::string_view operation;
  Shown line;
  bool lasting = true;
  std::string note;  // a plain line, shown as it is without markup, instead of `line`

  static Progress shown(std::string object, std::string_view operation, Shown line,
                        bool lasting = true) {
    return {std::move(object), operation, std::move(line), lasting, {}};
  }
  static Progress noted(std::string object, std::string_view operation, std::string note) {
    return {std::move(object), operation, {}, true, std::move(note)};
  }
};

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void outcome(const Outcome& outcome) = 0;
  virtual void warning(const Warning& warning) = 0;
  virtual void progress(const Progress& progress) = 0;
  // The state that a non-lasting progress showed is over.
  virtual void progress_done() = 0;
};

}  // namespace vcenter
