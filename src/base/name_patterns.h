#pragma once
// Objects named on the command line: a name, or a shell-style pattern that picks every
// name it matches. Pure logic, fast enough for tens of thousands of names.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Whether `text` is matched as a pattern: it holds `*`, `?` or `[`. Any other text names
// exactly one name, letter case included, a `\` in it too.
bool is_name_pattern(std::string_view text);

// A pattern that matches `name` and nothing else: the name itself when it is no pattern,
// else the name with a `\` before each `*`, `?`, `[` and `\`.
std::string glob_escape(std::string_view name);

struct PatternMatch {
  std::vector<std::string> picked;       // in the order of the names, each once
  std::optional<std::string> unmatched;  // the first pattern that matched nothing
};

// Every name that some pattern matches, or, when a pattern matches no name, that pattern
// (and nothing picked). Patterns match as fnmatch does without flags: case-sensitive, `\`
// escapes, `*` and `?` match `/` and a leading `.` as well.
PatternMatch match_patterns(const std::vector<std::string>& names,
                            const std::vector<std::string>& patterns);

}  // namespace base
