#pragma once
// Captured output or a terminal screen as its lines.
#include <string>
#include <string_view>
#include <vector>

namespace testbed {

// The text split at each '\n'; a final line break ends the last line, it starts none.
std::vector<std::string> split_lines(std::string_view text);

}  // namespace testbed
