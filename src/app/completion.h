#pragma once
// Bash completion for vcsm, made from the option and operation tables so that it cannot
// drift from what the program accepts.
#include <string>

namespace app {

// A script for bash: defines _vcsm and binds it to the command `vcsm`.
std::string bash_completion();

}  // namespace app
