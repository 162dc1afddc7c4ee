#pragma once
// Small text helpers the workflows share: joining names, filling dialog texts, and
// lengths and widths of UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace workflows {

std::string join(const std::vector<std::string>& items, std::string_view separator = ", ");

// Replaces each "{}" of `pattern` with the next value, literally, its control characters
// shown escaped (a line break in a name must not split the question). Dialog texts are
// not markup, so nothing else is interpreted.
std::string fill(std::string_view pattern, const std::vector<std::string>& values);

// Characters (code points) in UTF-8 text.
std::size_t utf8_length(std::string_view text);
// The first `count` characters, never splitting one.
std::string utf8_prefix(std::string_view text, std::size_t count);
// `text` with blanks added on the right up to `width` columns as the console shows it
// (escapes as shown, wide characters as two); wider text is kept whole.
std::string pad_right(std::string_view text, std::size_t width);

}  // namespace workflows
