#pragma once
// Turns whatever escapes the run into one styled line (and, for a failure, a trace on the
// error stream), notes in the record how the run ended and gives its exit status (see
// exit_status). A command-line error from the workflows is one line on the error stream.
#include <exception>
#include <functional>
#include <ostream>
#include <string>

#include "app/run_record.h"
#include "terminal/console.h"

namespace app {

int run_with_top_level_handler(const std::function<void()>& body, terminal::Console& console,
                               std::ostream& trace_out, RunRecord* record = nullptr,
                               bool scripted = false);

}  // namespace app
