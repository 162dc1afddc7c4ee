/*
 * Runs each check with a std::regex compiled for that call, so a malformed pattern throws
 * std::regex_error to the calling test.
 */
#include "support/patterns.h"

#include <regex>

namespace testbed {

bool matches(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

bool contains_match(const std::string& text, const std::string& pattern) {
  return std::regex_search(text, std::regex(pattern));
}

std::string erase_matches(const std::string& text, const std::string& pattern) {
  return std::regex_replace(text, std::regex(pattern), "");
}

}  // namespace testbed
