#include "terminal/console.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <iostream>

#include "base/failure.h"
#include "terminal/interrupt.h"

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

}  // namespace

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
      base::append_escaped(out, values[next_value++]);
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

void Console::plain(std::string_view text) { emit(base::escape_controls(text)); }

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
  if (reported_ || hang_up_received()) return;
  if (!closed_) {
    if (pending_.empty()) {
      pending_ = std::move(line);
    } else {
      pending_ += line;
    }
    pending_ += '\n';
    if (batches_ == 0 || pending_.size() >= kBlock) flush_pending();
  }
  // Also for a write that failed at the end of a Batch, which must not throw.
  if (closed_) {
    reported_ = true;
    throw base::OutputClosed();
  }
}

void Console::flush_pending() {
  if (!closed_ && !hang_up_received()) {
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    out_.flush();
    closed_ = !out_;
  }
  pending_.clear();
}

Console::Batch::~Batch() {
  if (--console_.batches_ == 0 && !console_.pending_.empty()) console_.flush_pending();
}

}  // namespace terminal
