#pragma once
// What the command line answered of a pass's questions, and how a workflow asks the rest. A
// question answered there opens no dialog; one left open opens its dialog when a person is
// at a terminal and is a command-line error when not. The answers that dialogs gave are
// kept as the options that would give them again.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/dialogs.h"

namespace workflows {

struct Answers {
  std::vector<std::string> vms;    // patterns, in the order given
  std::vector<std::string> hosts;  // patterns
  std::optional<std::string> snapshot;
  std::optional<std::string> name;
  std::optional<std::string> description;
  bool memory = false;
  bool quiesce = false;
  bool children = false;
  bool yes = false;          // every confirmation
  bool approve_dns = false;  // the DNS synchronisation's approval
  bool dry_run = false;      // nothing changes, so nothing is confirmed

  // The creation's questions (name, description, options) count as answered together.
  bool create_answered() const { return name || description || memory || quiesce || yes; }
  // Some object or answer was given (the switches aside).
  bool any_given() const {
    return !vms.empty() || !hosts.empty() || snapshot || name || description || memory || quiesce ||
           children;
  }
};

// Input from the command line that the run cannot use: an unanswered question without a
// terminal, a pattern that matches nothing. Not a std::exception, so that no operation's
// handler takes it for a failure of its own.
struct CommandLineError {
  std::string message;
};

// An option and its value (empty for a switch), as the replay line will write it.
using SaidOption = std::pair<std::string, std::optional<std::string>>;

class Asker {
 public:
  // Everything is asked: a person at a terminal, nothing answered beforehand.
  Asker(terminal::Dialogs& dialogs)  // NOLINT(google-explicit-constructor)
      : dialogs_(dialogs) {}
  Asker(terminal::Dialogs& dialogs, const Answers& answers, bool can_ask,
        std::vector<SaidOption>* said)
      : dialogs_(dialogs), answers_(&answers), can_ask_(can_ask), said_(said) {}

  terminal::Dialogs& dialogs() const { return dialogs_; }
  const Answers& answers() const { return *answers_; }
  bool can_ask() const { return can_ask_; }

  // Before a dialog that the command line did not answer: throws CommandLineError naming
  // `option` when no one can be asked. `what` says what the dialog would ask for.
  void must_ask(std::string_view what, std::string_view option) const;
  // A dialog's answer, as the option that gives it.
  void said(std::string option, std::optional<std::string> value = std::nullopt) const;

 private:
  static const Answers kNone;
  terminal::Dialogs& dialogs_;
  const Answers* answers_ = &kNone;
  bool can_ask_ = true;
  std::vector<SaidOption>* said_ = nullptr;
};

}  // namespace workflows
