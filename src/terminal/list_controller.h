#pragma once
// What each key does in a list dialog, as data: the newt adapter only draws the list and
// reports the keys it was asked to hand over. Typing filters only where there is something
// to find (the object pickers); in every other list (the menu, confirmations, option lists)
// a letter moves to the next row that starts with it, as in a plain newt list, so "n" or
// "no" and Enter always reach "No" and never turn into "Yes".
#include <cstddef>
#include <vector>

#include "terminal/dialog_focus.h"
#include "terminal/dialogs.h"
#include "terminal/list_filter.h"

namespace terminal {

enum class ListKind { radio, checkbox };

// A key as the dialog reports it; `character` carries one byte of typed text.
struct ListKey {
  enum Code {
    up,
    down,
    page_up,
    page_down,
    home,
    end,
    space,
    backspace,
    enter,
    escape,
    character,
  } code;
  char byte = 0;
};

class ListController {
 public:
  enum class State { open, confirmed, cancelled };

  // `height`: the rows the window shows at once.
  ListController(const std::vector<Choice>& choices, ListKind kind, Typing typing, int height);

  // Acts on one key with the focus where it is (and moves the focus as a key on a button
  // does); says whether the dialog stays open.
  State press(ListKey key);

  // Whether the dialog must hand over the moves and Space too. While every row in sight
  // fits the window and there is a row, the toolkit's own list moves and ticks; a list
  // that scrolls or shows nothing is moved here only, so that nothing reads the current
  // row of an empty list.
  bool takes_moves() const;
  // Whether the list has rows the window cannot show at once.
  bool scrolls() const;
  // Whether typing is shown as a filter (the foot line with the typed text).
  bool filters() const { return typing_ == Typing::filters; }

  DialogFocus focus() const { return focus_; }
  void set_focus(DialogFocus focus) { focus_ = focus; }
  ListKind kind() const { return kind_; }
  const ListFilter& list() const { return filter_; }
  // For the adapter to read back where the toolkit's own list left the cursor and ticks.
  ListFilter& list() { return filter_; }

 private:
  void move_cursor(ListKey::Code code);
  void move_focus(ListKey::Code code);
  State press_space();
  State press_enter() const;
  void jump_to(char letter);

  const std::vector<Choice>& choices_;
  ListKind kind_;
  Typing typing_;
  std::size_t page_;
  ListFilter filter_;
  DialogFocus focus_ = DialogFocus::middle;
};

}  // namespace terminal
