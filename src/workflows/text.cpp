/*
 * Joins names, fills dialog texts and measures, cuts and pads UTF-8 text. Counting and cutting go
 * by code points, padding by the columns shown.
 */
#include "workflows/text.h"

#include "base/text.h"

namespace workflows {
namespace {

// Bytes after the first of a UTF-8 character have the form 10xxxxxx: "é" is C3 A9, and only A9
// matches.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string fill(std::string_view pattern, const std::vector<std::string>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Once the values run out, a further {} is copied as it stands. Inserted values are not
    // scanned again.
    if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' &&
        next < values.size()) {
      out += base::escape_all_controls(values[next++]);
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += is_continuation(c) ? 0 : 1;
  return count;
}

std::string utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The first byte of the character after the last wanted one marks the cut: "aéb" with count 2
    // stops at byte 3.
    if (!is_continuation(text[i]) && seen++ == count) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

std::string pad_right(std::string_view text, std::size_t width) {
  std::string out(text);
  const auto shown = base::shown_width(text);
  // The check also keeps the unsigned subtraction from wrapping.
  if (shown < width) out.append(width - shown, ' ');
  return out;
}

}  // namespace workflows
