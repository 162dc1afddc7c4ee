#pragma once
// Styled lines: a markup template with the tags <red> <green> <yellow> <blue> <cyan>
// and {} placeholders, plus values that are always shown as literal text.
#include <concepts>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace terminal {

// Renders a template with its values. Tags become ANSI colours (or vanish when
// colour is off); values are inserted literally, with control characters escaped.
std::string render_markup(std::string_view markup, const std::vector<std::string>& values,
                          bool colour);

inline std::string to_text(std::string_view s) { return std::string(s); }
inline std::string to_text(const char* s) { return std::string(s); }
inline std::string to_text(const std::string& s) { return s; }
template <std::integral T>
std::string to_text(T n) {
  return std::to_string(n);
}

class Console {
 public:
  // `transient`: the output is a terminal, where a line can be overwritten in place.
  Console(std::ostream& out, bool colour, bool transient = false)
      : out_(out), colour_(colour), transient_(transient) {}
  // Standard output, coloured when it is a terminal and NO_COLOR is unset.
  static Console& standard();
  // Standard error, likewise: where the lines go when standard output carries a document.
  static Console& errors();

  template <typename... V>
  void styled(std::string_view markup, const V&... values) {
    styled_values(markup, {to_text(values)...});
  }
  // A failed write throws OutputClosed, once; later lines, and every line after SIGHUP,
  // are dropped.
  void styled_values(std::string_view markup, const std::vector<std::string>& values);
  // A plain line: no markup is interpreted; control characters are escaped.
  void plain(std::string_view text);
  bool colour() const { return colour_; }

  // A line that shows a state while it lasts (a task's progress): written over in place by
  // the next progress() and erased by clear_progress() or by the next styled or plain line,
  // which takes its place. Only on a terminal; elsewhere nothing is written, so piped
  // output holds only the lasting lines.
  template <typename... V>
  void progress(std::string_view markup, const V&... values) {
    progress_values(markup, {to_text(values)...});
  }
  void progress_values(std::string_view markup, const std::vector<std::string>& values);
  void clear_progress();

  // While a Batch lives, lines are written in blocks of about 64 KB instead of one write
  // each, and the rest when it ends: a table of tens of thousands of rows costs a few
  // dozen writes instead of one per row.
  class Batch {
   public:
    explicit Batch(Console& console) : console_(console) { ++console_.batches_; }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Console& console_;
  };

 private:
  void emit(std::string line);
  void flush_pending();

  std::ostream& out_;
  bool colour_;
  bool transient_;
  bool progress_shown_ = false;
  int batches_ = 0;
  std::string pending_;
  bool closed_ = false;    // a write failed
  bool reported_ = false;  // and OutputClosed was thrown for it
};

}  // namespace terminal
