#include "terminal/console.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <iostream>

namespace terminal {
namespace {

struct Colour {
  std::string_view name;
  std::string_view sgr;
};
constexpr std::array<Colour, 5> colours{{{"red", "\x1b[31m"},
                                         {"green", "\x1b[32m"},
                                         {"yellow", "\x1b[33m"},
                                         {"blue", "\x1b[34m"},
                                         {"cyan", "\x1b[36m"}}};
constexpr std::string_view reset = "\x1b[0m";

void append_hex(std::string& out, unsigned value) {
  constexpr char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[(value >> 4) & 0xf];
  out += digits[value & 0xf];
}

// Length of the valid UTF-8 sequence at s[i] (2..4) and its code point, or 0.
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

bool is_printable_ascii(char c) { return (c >= 0x20 && c < 0x7f) || c == '\t'; }

// escape_controls, appending to `out`.
void append_escaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // Printable ASCII, most of any text, passes in runs.
    std::size_t run = i;
    while (run < text.size() && is_printable_ascii(text[run])) ++run;
    out.append(text.substr(i, run - i));
    i = run;
    if (i == text.size()) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {  // a C0 control or DEL
      append_hex(out, c);
      ++i;
      continue;
    }
    unsigned code = 0;
    std::size_t length = utf8_sequence(text, i, code);
    if (length == 0) {
      append_hex(out, c);  // not UTF-8: show the byte
      ++i;
    } else if (code <= 0x9f) {
      append_hex(out, code);  // a C1 control such as CSI
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
}

}  // namespace

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

std::string render_markup(std::string_view markup, const std::vector<std::string>& values,
                          bool colour) {
  std::string out;
  std::vector<std::string_view> open;  // colour names, innermost last
  std::size_t next_value = 0;
  const auto recolour = [&] {
    if (!colour) return;
    out += reset;
    for (const auto& c : colours) {
      if (!open.empty() && c.name == open.back()) out += c.sgr;
    }
  };

  for (std::size_t i = 0; i < markup.size();) {
    if (markup.compare(i, 2, "{}") == 0 && next_value < values.size()) {
      append_escaped(out, values[next_value++]);
      i += 2;
      continue;
    }
    if (markup[i] == '<') {
      bool closing = i + 1 < markup.size() && markup[i + 1] == '/';
      std::size_t name_start = i + (closing ? 2 : 1);
      std::size_t end = markup.find('>', name_start);
      if (end != std::string_view::npos) {
        std::string_view name = markup.substr(name_start, end - name_start);
        const Colour* tag = nullptr;
        for (const auto& c : colours) {
          if (c.name == name) tag = &c;
        }
        if (tag != nullptr) {
          if (!closing) {
            open.push_back(tag->name);
            if (colour) out += tag->sgr;
          } else {
            // Close the innermost tag of that name; a stray closing tag is dropped.
            for (auto it = open.rbegin(); it != open.rend(); ++it) {
              if (*it == tag->name) {
                open.erase(std::next(it).base());
                recolour();
                break;
              }
            }
          }
          i = end + 1;
          continue;
        }
      }
    }
    // Up to the next tag or placeholder in one piece.
    std::size_t next = markup.find_first_of("<{", i + 1);
    if (next == std::string_view::npos) next = markup.size();
    out.append(markup.substr(i, next - i));
    i = next;
  }
  if (colour) out += reset;
  return out;
}

Console& Console::standard() {
  static Console console = [] {
    const bool terminal = isatty(STDOUT_FILENO) == 1;
    return Console(std::cout, terminal && std::getenv("NO_COLOR") == nullptr, terminal);
  }();
  return console;
}

void Console::styled_values(std::string_view markup, const std::vector<std::string>& values) {
  emit(render_markup(markup, values, colour_));
}

void Console::plain(std::string_view text) { emit(escape_controls(text)); }

void Console::progress_values(std::string_view markup, const std::vector<std::string>& values) {
  if (!transient_) return;
  flush_pending();
  // Back to the line's start, the new text, the rest of the old one cleared.
  std::string line = "\r" + render_markup(markup, values, colour_) + "\x1b[K";
  out_.write(line.data(), static_cast<std::streamsize>(line.size()));
  out_.flush();
  progress_shown_ = true;
}

void Console::clear_progress() {
  if (!progress_shown_) return;
  progress_shown_ = false;
  out_ << "\r\x1b[K" << std::flush;
}

void Console::emit(std::string line) {
  constexpr std::size_t kBlock = 64 * 1024;
  if (pending_.empty()) {
    pending_ = std::move(line);
  } else {
    pending_ += line;
  }
  pending_ += '\n';
  if (batches_ == 0 || pending_.size() >= kBlock) flush_pending();
}

void Console::flush_pending() {
  out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  out_.flush();
  pending_.clear();
}

Console::Batch::~Batch() {
  if (--console_.batches_ == 0 && !console_.pending_.empty()) console_.flush_pending();
}

}  // namespace terminal
