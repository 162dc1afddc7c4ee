#include "base/name_patterns.h"

#include <fnmatch.h>

#include <unordered_map>
#include <unordered_set>

namespace base {

bool is_name_pattern(std::string_view text) {
  return text.find_first_of("*?[") != std::string_view::npos;
}

std::string glob_escape(std::string_view name) {
  if (!is_name_pattern(name)) return std::string(name);
  std::string out;
  out.reserve(name.size() + 4);
  for (char c : name) {
    if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

PatternMatch match_patterns(const std::vector<std::string>& names,
                            const std::vector<std::string>& patterns) {
  // Exact names through a hash look-up; patterns through fnmatch, each at most once per
  // name, and not at all for a name already picked by a pattern that has matched before.
  std::unordered_map<std::string_view, bool> exact;  // name -> found
  std::vector<const std::string*> globs;
  std::vector<bool> glob_matched;
  for (const auto& pattern : patterns) {
    if (is_name_pattern(pattern)) {
      globs.push_back(&pattern);
    } else {
      exact.emplace(pattern, false);
    }
  }
  glob_matched.assign(globs.size(), false);

  PatternMatch match;
  std::unordered_set<std::string_view> seen;
  for (const auto& name : names) {
    bool picked = false;
    if (auto it = exact.find(name); it != exact.end()) {
      it->second = true;
      picked = true;
    }
    for (std::size_t g = 0; g < globs.size(); ++g) {
      if (picked && glob_matched[g]) continue;
      if (fnmatch(globs[g]->c_str(), name.c_str(), 0) == 0) {
        glob_matched[g] = true;
        picked = true;
      }
    }
    if (picked && seen.insert(name).second) match.picked.push_back(name);
  }

  std::size_t g = 0;
  for (const auto& pattern : patterns) {
    const bool matched = is_name_pattern(pattern) ? glob_matched[g++] : exact.at(pattern);
    if (!matched) return {{}, pattern};
  }
  return match;
}

}  // namespace base
