#pragma once
// Command lines that a POSIX shell reads back word for word: the line that repeats a run
// without its dialogs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// `word` as one shell word: bare when it holds only [A-Za-z0-9_@%+=:,./-], else in single
// quotes, each ' written as '\''. The empty word is ''.
std::string shell_quote(std::string_view word);

// An option of the line: "--yes" alone, or "--vm" and its value as two words.
struct ShellOption {
  std::string name;
  std::optional<std::string> value;
};

// The program's words, then the options in order, each word quoted, joined by blanks.
std::string shell_line(const std::vector<std::string>& program,
                       const std::vector<ShellOption>& options);

}  // namespace base
