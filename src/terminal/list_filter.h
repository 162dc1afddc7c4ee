#pragma once
// The bookkeeping of a list dialog that filters as the user types: which entries match
// the typed text (case-insensitive substring of the label), which are ticked, where the
// cursor is and which rows the window shows. Ticks belong to entries, not to rows, so
// they survive any filter. Kept apart from newt so that it is tested without a terminal,
// and cheap at tens of thousands of entries: typing narrows only what was visible.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/dialogs.h"

namespace terminal {

class ListFilter {
 public:
  // `height`: the rows the window shows at once.
  ListFilter(const std::vector<Choice>& choices, int height);

  const std::string& text() const { return text_; }
  // Appends typed text and narrows the list.
  void type(std::string_view typed);
  // Removes the last typed character (a whole UTF-8 sequence) and widens the list.
  void erase();

  // Entries shown, as indexes into the choices, in list order.
  const std::vector<std::size_t>& visible() const { return visible_; }
  // The cursor as a position in visible(); meaningless when nothing is visible.
  std::size_t cursor() const { return cursor_; }
  // The first visible row that the window shows.
  std::size_t top() const { return top_; }
  std::size_t rows_shown() const;
  // The entry under the cursor, or nothing when no entry is visible.
  const Choice* current() const;

  // Moves the cursor by `rows` (negative: up), clamped to the list, and scrolls the
  // window just enough to keep it in sight.
  void move(long rows);
  // Moves the window and the cursor together by `rows`, each clamped, as newt's lists do
  // (its list box pages up by one row less than down, its checkbox tree by the same).
  void page_up(std::size_t rows);
  void page_down(std::size_t rows);
  void home() { move(-static_cast<long>(visible_.size())); }
  void end() { move(static_cast<long>(visible_.size())); }

  // Ticks or unticks the entry under the cursor, or entry `index`.
  void toggle();
  void toggle_entry(std::size_t index) { ticked_[index] = !ticked_[index]; }
  bool ticked(std::size_t index) const { return ticked_[index]; }
  // Every ticked value, visible or not, in list order.
  std::vector<std::string> ticked_values() const;

 private:
  void refilter(bool narrowing);

  const std::vector<Choice>& choices_;
  std::vector<std::string> folded_;  // labels in lower case, for matching
  std::vector<bool> ticked_;
  std::vector<std::size_t> visible_;
  std::string text_;
  std::string folded_text_;
  std::size_t cursor_ = 0;
  std::size_t top_ = 0;
  std::size_t height_;
};

}  // namespace terminal
