#pragma once
// --print-script's line: the command that repeats a pass without one dialog.
#include <string>
#include <vector>

#include "app/args.h"
#include "workflows/answers.h"

namespace app {

// The program as it was started, --action=KEY, the command line's own answers, what the
// dialogs answered (as the options that answer them) and --yes, quoted for a POSIX shell.
std::string script_line(const std::string& program, const std::string& key, const Args& args,
                        const std::vector<workflows::SaidOption>& said);

}  // namespace app
