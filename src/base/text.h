#pragma once
// How outside text (names from vCenter, Pi-hole, failure texts) is shown on a terminal:
// every control character that could move the cursor, break a frame or reorder the line
// is shown escaped, and widths are counted in terminal columns.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Length of the valid multi-byte UTF-8 sequence at text[i] (2..4) and its code point in
// `code`; 0 for an ASCII byte and for bytes that are not UTF-8.
std::size_t utf8_sequence(std::string_view text, std::size_t i, unsigned& code);

// Lower case of UTF-8 text, letter by letter (not only ASCII), whatever the process's
// locale is; bytes that are not UTF-8 stay as they are.
std::string lower_case(std::string_view text);

// The first `count` characters (code points), never splitting one; a byte that is not UTF-8
// counts as one character.
std::string utf8_prefix(std::string_view text, std::size_t count);

// Shows C0 controls (but tab), DEL and C1 controls as \xNN, and the format characters
// (Unicode category Cf: the bidirectional controls, zero-width characters, the soft
// hyphen, U+FEFF and the like) as \uNNNN, or \UNNNNNNNN beyond U+FFFF; bytes that are
// not UTF-8 as \xNN. Everything else passes unchanged.
std::string escape_controls(std::string_view text);
// escape_controls, appended to `out`.
void append_escaped(std::string& out, std::string_view text);
// The same, tabs and line breaks included: for labels, titles and values in dialogs,
// where a tab breaks the frame and a line break splits the text.
std::string escape_all_controls(std::string_view text);

// Terminal columns of UTF-8 text as it is shown: wide (East Asian) characters take two,
// combining marks none, and a byte that is not UTF-8 one.
std::size_t display_width(std::string_view shown);
// Columns that `text` takes once escape_controls has shown it.
std::size_t shown_width(std::string_view text);
// `text` with blanks added on the right up to `width` columns as the console shows it
// (escapes as shown, wide characters as two); wider text is kept whole.
std::string pad_right(std::string_view text, std::size_t width);

// Replaces each "{}" of `pattern` with the next value, literally, its control characters
// shown escaped (a line break in a name must not split a dialog's question). For texts
// that are not markup: nothing else is interpreted.
std::string fill(std::string_view pattern, const std::vector<std::string>& values);
std::string join(const std::vector<std::string>& items, std::string_view separator = ", ");

}  // namespace base
