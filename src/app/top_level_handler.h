#pragma once
// Turns whatever escapes the run into one styled line (and, for a failure, a trace on the
// error stream). Every way out is status 0.
#include <exception>
#include <functional>
#include <ostream>
#include <string>

#include "terminal/console.h"

namespace app {

int run_with_top_level_handler(const std::function<void()>& body, terminal::Console& console,
                               std::ostream& trace_out);

}  // namespace app
