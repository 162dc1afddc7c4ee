/*
 * Builds a command line that a POSIX shell splits back into the same words, each quoted on its own
 * and joined by one blank.
 */
#include "base/shell_quote.h"

#include <algorithm>

namespace base {
namespace {

bool stays_bare(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

void append_word(std::string& out, std::string_view word) {
  if (!out.empty()) out += ' ';
  out += shell_quote(word);
}

}  // namespace

std::string shell_quote(std::string_view word) {
  // An empty word needs quotes, or the shell would drop it.
  if (!word.empty() && std::all_of(word.begin(), word.end(), stays_bare)) {
    return std::string(word);
  }
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string shell_line(const std::vector<std::string>& program,
                       const std::vector<ShellOption>& options) {
  std::string line;
  for (const auto& word : program) append_word(line, word);
  for (const auto& option : options) {
    append_word(line, option.name);
    if (option.value) append_word(line, *option.value);
  }
  return line;
}

}  // namespace base
