#include "base/text.h"

#include <locale.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>

namespace base {
namespace {

void append_hex(std::string& out, std::string_view prefix, unsigned value, int digits) {
  constexpr char hex[] = "0123456789abcdef";
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xf];
}

// The format characters (Unicode category Cf). The bidirectional marks among them reorder
// the rest of a line on terminals that apply the bidirectional algorithm; the others show
// as nothing (a zero-width space, a soft hyphen, a byte order mark). Either way a name
// could look like another name.
bool is_format_character(unsigned code) {
  static constexpr struct {
    unsigned first, last;
  } kRanges[] = {
      {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},
      {0x070f, 0x070f},   {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},
      {0x200b, 0x200f},   {0x202a, 0x202e},   {0x2060, 0x2064},   {0x2066, 0x206f},
      {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd}, {0x110cd, 0x110cd},
      {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
      {0xe0020, 0xe007f},
  };
  return std::any_of(std::begin(kRanges), std::end(kRanges),
                     [code](const auto& r) { return code >= r.first && code <= r.last; });
}

bool passes(char c, bool keep_tab) { return (c >= 0x20 && c < 0x7f) || (keep_tab && c == '\t'); }

void append_shown(std::string& out, std::string_view text, bool keep_tab) {
  for (std::size_t i = 0; i < text.size();) {
    // Printable ASCII, most of any text, passes in runs.
    std::size_t run = i;
    while (run < text.size() && passes(text[run], keep_tab)) ++run;
    out.append(text.substr(i, run - i));
    i = run;
    if (i == text.size()) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {  // a C0 control or DEL
      append_hex(out, "\\x", c, 2);
      ++i;
      continue;
    }
    unsigned code = 0;
    std::size_t length = utf8_sequence(text, i, code);
    if (length == 0) {
      append_hex(out, "\\x", c, 2);  // not UTF-8: show the byte
      ++i;
    } else if (code <= 0x9f) {
      append_hex(out, "\\x", code, 2);  // a C1 control such as CSI
      i += length;
    } else if (is_format_character(code)) {
      if (code <= 0xffff) {
        append_hex(out, "\\u", code, 4);
      } else {
        append_hex(out, "\\U", code, 8);
      }
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
}

std::string shown(std::string_view text, bool keep_tab) {
  std::string out;
  out.reserve(text.size());
  append_shown(out, text, keep_tab);
  return out;
}

// The C library's Unicode tables, whatever the process's own locale is; none where the
// library has no built-in UTF-8 locale. Made once, kept for the process's life.
locale_t utf8_locale() {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return utf8;
}

// Columns of one character, for the lifetime of a Scope on this thread; 1 where the tables
// have no answer.
class ColumnScope {
 public:
  ColumnScope()
      : active_(utf8_locale() != locale_t{}),
        previous_(active_ ? uselocale(utf8_locale()) : locale_t{}) {}
  ColumnScope(const ColumnScope&) = delete;
  ColumnScope& operator=(const ColumnScope&) = delete;
  ~ColumnScope() {
    if (active_) uselocale(previous_);
  }
  int of(unsigned code) const {
    int w = active_ ? wcwidth(static_cast<wchar_t>(code)) : 1;
    return w < 0 ? 1 : w;
  }

 private:
  bool active_;
  locale_t previous_;
};

void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool all_printable_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return passes(c, false); });
}

// Where the character at text[i] ends: after its UTF-8 sequence, or after one byte.
std::size_t next_character(std::string_view text, std::size_t i) {
  unsigned code = 0;
  const std::size_t length = utf8_sequence(text, i, code);
  return i + (length == 0 ? 1 : length);
}

}  // namespace

std::size_t utf8_sequence(std::string_view s, std::size_t i, unsigned& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned lead = byte(i);
  std::size_t length;
  unsigned min;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, code = lead & 0x1f, min = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, code = lead & 0x0f, min = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned next = byte(i + k);
    if ((next & 0xc0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3f);
  }
  if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

std::string escape_controls(std::string_view text) { return shown(text, true); }

void append_escaped(std::string& out, std::string_view text) { append_shown(out, text, true); }

std::string escape_all_controls(std::string_view text) { return shown(text, false); }

std::size_t display_width(std::string_view text) {
  if (all_printable_ascii(text)) return text.size();
  ColumnScope scope;
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned code = 0;
    std::size_t length = utf8_sequence(text, i, code);
    if (length == 0) {
      ++width;  // ASCII, or a byte that is not UTF-8
      ++i;
      continue;
    }
    width += static_cast<std::size_t>(scope.of(code));
    i += length;
  }
  return width;
}

std::size_t shown_width(std::string_view text) {
  if (all_printable_ascii(text)) return text.size();
  return display_width(escape_controls(text));
}

std::string lower_case(std::string_view text) {
  const locale_t utf8 = utf8_locale();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    unsigned code = 0;
    const std::size_t length = byte < 0x80 ? 0 : utf8_sequence(text, i, code);
    if (length == 0) {  // ASCII, or a byte that is not UTF-8 and stays as it is
      out += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : text[i];
      ++i;
      continue;
    }
    append_utf8(out,
                utf8 ? static_cast<unsigned>(towlower_l(static_cast<wint_t>(code), utf8)) : code);
    i += length;
  }
  return out;
}

std::string utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; seen < count && end < text.size(); ++seen) {
    end = next_character(text, end);
  }
  return std::string(text.substr(0, end));
}

std::string pad_right(std::string_view text, std::size_t width) {
  std::string out(text);
  const auto shown = shown_width(text);
  if (shown < width) out.append(width - shown, ' ');
  return out;
}

std::string fill(std::string_view pattern, const std::vector<std::string>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "{}") == 0 && next < values.size()) {
      out += escape_all_controls(values[next++]);
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

}  // namespace base
