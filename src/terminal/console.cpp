#include "terminal/console.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <optional>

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

const Colour* find_colour(std::string_view name) {
  for (const auto& c : colours) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

struct Tag {
  const Colour* colour;
  bool closing;
  std::size_t length;
};

// The colour tag (<red>, </red>...) that starts at markup[i], if one does; anything else
// that starts with '<' is text.
std::optional<Tag> tag_at(std::string_view markup, std::size_t i) {
  if (markup[i] != '<') return std::nullopt;
  const bool closing = markup.substr(i + 1).starts_with('/');
  const std::size_t name_start = i + (closing ? 2 : 1);
  const std::size_t end = markup.find('>', name_start);
  if (end == std::string_view::npos) return std::nullopt;
  const Colour* colour = find_colour(markup.substr(name_start, end - name_start));
  if (colour == nullptr) return std::nullopt;
  return Tag{colour, closing, end + 1 - i};
}

// The open colour tags, innermost last, and the escape sequences that keep the output's
// colour in step with them (none when colour is off).
class ColourStack {
 public:
  ColourStack(std::string& out, bool colour) : out_(out), colour_(colour) {}
  void apply(const Tag& tag) { tag.closing ? close(*tag.colour) : open(*tag.colour); }
  void end() {
    if (colour_) out_ += reset;
  }

 private:
  void open(const Colour& c) {
    open_.push_back(&c);
    if (colour_) out_ += c.sgr;
  }
  // Closes the innermost tag of that colour; a stray closing tag is dropped.
  void close(const Colour& c) {
    const auto it = std::find(open_.rbegin(), open_.rend(), &c);
    if (it == open_.rend()) return;
    open_.erase(std::next(it).base());
    if (!colour_) return;
    out_ += reset;
    if (!open_.empty()) out_ += open_.back()->sgr;
  }

  std::string& out_;
  bool colour_;
  std::vector<const Colour*> open_;
};

// Appends the text from markup[i] up to the next tag or placeholder, in one piece; returns
// where it stopped.
std::size_t append_text_run(std::string& out, std::string_view markup, std::size_t i) {
  std::size_t next = markup.find_first_of("<{", i + 1);
  if (next == std::string_view::npos) next = markup.size();
  out.append(markup.substr(i, next - i));
  return next;
}

}  // namespace

std::string render_markup(std::string_view markup, const std::vector<std::string>& values,
                          bool colour) {
  std::string out;
  ColourStack tags(out, colour);
  std::size_t next_value = 0;
  for (std::size_t i = 0; i < markup.size();) {
    if (markup.compare(i, 2, "{}") == 0 && next_value < values.size()) {
      base::append_escaped(out, values[next_value++]);  // values are always literal text
      i += 2;
    } else if (const std::optional<Tag> tag = tag_at(markup, i)) {
      tags.apply(*tag);
      i += tag->length;
    } else {
      i = append_text_run(out, markup, i);
    }
  }
  tags.end();
  return out;
}

namespace {

Console console_on(std::ostream& out, int fd) {
  const bool terminal = isatty(fd) == 1;
  return {out, terminal && std::getenv("NO_COLOR") == nullptr, terminal};
}

}  // namespace

Console& Console::standard() {
  static Console console = console_on(std::cout, STDOUT_FILENO);
  return console;
}

Console& Console::errors() {
  static Console console = console_on(std::cerr, STDERR_FILENO);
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
  constexpr std::size_t kBlock = std::size_t{64} * 1024;
  if (reported_ || hang_up_received()) return;
  if (progress_shown_) {
    // A lasting line takes the transient one's place instead of running on after it.
    progress_shown_ = false;
    line.insert(0, "\r\x1b[K");
  }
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
