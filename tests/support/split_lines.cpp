/*
 * Cuts text at its line breaks: "a\n\nb\n" gives "a", "" and "b"; empty text gives no lines.
 */
#include "support/split_lines.h"

#include <algorithm>

namespace testbed {

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

}  // namespace testbed
