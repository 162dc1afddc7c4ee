#pragma once
// The parsed command-line options: made once at start, shared (by reference) with the
// manager, through which the loop and the workflows read them.
#include <optional>
#include <string>

namespace vcenter {

struct Args {
  std::optional<std::string> action;  // cleared by the loop after its first pass
  bool confirm = false;
  bool once = false;
  bool print_command = false;
  bool launcher = false;  // accepted, read by nothing
};

}  // namespace vcenter
