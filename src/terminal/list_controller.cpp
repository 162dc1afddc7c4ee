#include "terminal/list_controller.h"

#include <algorithm>

namespace terminal {
namespace {

char fold_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

ListController::ListController(const std::vector<Choice>& choices, ListKind kind, Typing typing,
                               int height)
    : choices_(choices),
      kind_(kind),
      typing_(typing),
      page_(static_cast<std::size_t>(std::max(1, height))),
      filter_(choices, height) {}

bool ListController::scrolls() const { return filter_.visible().size() > page_; }

bool ListController::takes_moves() const { return scrolls() || filter_.visible().empty(); }

ListController::State ListController::press(ListKey key) {
  switch (key.code) {
    case ListKey::up:
    case ListKey::down:
    case ListKey::page_up:
    case ListKey::page_down:
    case ListKey::home:
    case ListKey::end:
      if (focus_ == DialogFocus::middle) {
        move_cursor(key.code);
      } else {
        move_focus(key.code);
      }
      return State::open;
    case ListKey::space:
      return press_space();
    case ListKey::enter:
      return press_enter();
    case ListKey::escape:
      return State::cancelled;
    case ListKey::backspace:
      if (filters()) filter_.erase();
      return State::open;
    case ListKey::character:
      // Wherever the focus is: a letter typed on a button still moves the list, so that
      // Enter on Ok after "n" answers "No".
      if (filters()) {
        filter_.type(std::string(1, key.byte));
      } else {
        jump_to(key.byte);
      }
      return State::open;
  }
  return State::open;
}

void ListController::move_cursor(ListKey::Code code) {
  switch (code) {
    case ListKey::up:
      return filter_.move(-1);
    case ListKey::down:
      return filter_.move(1);
    // newt's list box pages up by one row less than down, its checkbox tree by the same.
    case ListKey::page_up:
      return filter_.page_up(kind_ == ListKind::radio ? page_ - 1 : page_);
    case ListKey::page_down:
      return filter_.page_down(page_);
    case ListKey::home:
      return filter_.home();
    default:
      return filter_.end();
  }
}

// On a button, Up and Down move the focus as newt would; the other moves do nothing.
void ListController::move_focus(ListKey::Code code) {
  if (code == ListKey::up) {
    focus_ = focus_ == DialogFocus::cancel ? DialogFocus::ok : DialogFocus::middle;
  } else if (code == ListKey::down) {
    focus_ = focus_ == DialogFocus::ok ? DialogFocus::cancel : DialogFocus::middle;
  }
}

// Space presses the button that has the focus, and ticks in a checkbox list.
ListController::State ListController::press_space() {
  if (focus_ == DialogFocus::ok) return State::confirmed;
  if (focus_ == DialogFocus::cancel) return State::cancelled;
  if (kind_ == ListKind::checkbox && filter_.current() != nullptr) {
    filter_.toggle();
    filter_.move(1);
  }
  return State::open;
}

// Enter confirms from the list too (a checkbox list would tick instead), unless the Cancel
// button has the focus. A radio list with nothing in sight has nothing to confirm; a
// checkbox list confirms its ticks, hidden ones included, or none.
ListController::State ListController::press_enter() const {
  if (focus_ == DialogFocus::cancel) return State::cancelled;
  const bool nothing_to_pick = kind_ == ListKind::radio && filter_.current() == nullptr;
  if (nothing_to_pick && !choices_.empty()) return State::open;
  return State::confirmed;
}

// The next row after the cursor whose label starts with the letter, whatever its case,
// wrapping; none: the cursor stays.
void ListController::jump_to(char letter) {
  const std::vector<std::size_t>& rows = filter_.visible();
  if (rows.empty()) return;
  const char wanted = fold_ascii(letter);
  for (std::size_t step = 1; step <= rows.size(); ++step) {
    const std::size_t row = (filter_.cursor() + step) % rows.size();
    const std::string& label = choices_[rows[row]].label;
    if (!label.empty() && fold_ascii(label.front()) == wanted) {
      filter_.move(static_cast<long>(row) - static_cast<long>(filter_.cursor()));
      return;
    }
  }
}

}  // namespace terminal
