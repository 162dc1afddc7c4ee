#pragma once
// Failures are exceptions that carry their text and where they arose, so that the
// top-level handler can print a trace that names both.
#include <source_location>
#include <stdexcept>
#include <string>

namespace base {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& text,
                   std::source_location where = std::source_location::current())
      : std::runtime_error(text), where_(where) {}
  const std::source_location& where() const noexcept { return where_; }
  // Short type name shown in traces, e.g. "VaultError".
  virtual const char* kind() const noexcept { return "Failure"; }

 private:
  std::source_location where_;
};

// An interrupt from the keyboard or a signal to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT), turned
// into an exception at the next sleep, transfer, prompt or dialog.
// Deliberately not a std::exception, so that no handler of failures can swallow it: only
// the top-level handler and the closing steps catch it, by name.
class Interrupted {
 public:
  const char* what() const noexcept { return "Interrupted"; }
};

// Standard output was closed (the reader of a pipe went away): the run ends as on an
// interrupt, and, as nothing can be shown any more, quietly.
class OutputClosed : public Interrupted {};

}  // namespace base
