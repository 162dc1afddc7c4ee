#pragma once
// Checks of text against ECMAScript regular expressions. std::regex is instantiated here
// once: in each test program that used it directly it cost seconds of build time.
#include <string>

namespace testbed {

// Whether the whole text matches the pattern.
bool matches(const std::string& text, const std::string& pattern);
// Whether a part of the text matches the pattern.
bool contains_match(const std::string& text, const std::string& pattern);
// The text with every part that matches the pattern taken out.
std::string erase_matches(const std::string& text, const std::string& pattern);

}  // namespace testbed
