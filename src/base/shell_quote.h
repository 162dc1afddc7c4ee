#pragma once
// A word as a POSIX shell reads it back exactly: bare when it needs no quotes, else in
// single quotes with each quote written as '\''.
#include <string>

namespace base {

inline std::string shell_quote(const std::string& word) {
  bool bare = !word.empty();
  for (char c : word) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string("_@%+=:,./-").find(c) != std::string::npos;
    if (!safe) bare = false;
  }
  if (bare) return word;
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace base
