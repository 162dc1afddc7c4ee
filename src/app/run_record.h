#pragma once
// What a run came to, as far as its exit status and its JSON document need it.
#include <optional>
#include <string>

#include "workflows/pass_result.h"

namespace app {

// How the run ended, as the top-level handler saw it.
enum class Ending {
  completed,           // the loop ended on its own
  command_line_error,  // an unanswered question, a pattern that matched nothing
  not_started,         // Vault, the credentials, vCenter or Pi-hole's log-in failed
  failed,              // a failure escaped after the work began
  interrupted,         // Ctrl-C or a termination signal
};

struct RunRecord {                    // NOLINT(bugprone-exception-escape): see PassResult
  bool started = false;               // logged in to vCenter: the work began
  std::optional<std::string> action;  // the last pass's operation key
  workflows::PassResult pass;         // what the last pass came to
  Ending ending = Ending::completed;
  std::string error;  // the failure's text when the run did not complete
};

// The status for main: without the scripting switches always 0 but for a command-line
// error (2); with them 0 when every object succeeded (or would), 1 when one failed (or a
// report found something over its limits), 2, 3 when the work could not start, 130 after
// an interrupt.
int exit_status(bool scripted, const RunRecord& record);

}  // namespace app
