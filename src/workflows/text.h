#pragma once
// Small text helpers the workflows share: joining names, filling dialog texts, and
// widths counted in characters of UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace workflows {

std::string join(const std::vector<std::string>& items, std::string_view separator = ", ");

// Replaces each "{}" of `pattern` with the next value, literally. Dialog texts are
// not markup, so nothing else is interpreted.
std::string fill(std::string_view pattern, const std::vector<std::string>& values);

// Characters (code points) in UTF-8 text.
std::size_t utf8_length(std::string_view text);
// The first `count` characters, never splitting one.
std::string utf8_prefix(std::string_view text, std::size_t count);
// `text` with blanks added on the right up to `width` characters; longer text is kept whole.
std::string pad_right(std::string_view text, std::size_t width);

}  // namespace workflows
