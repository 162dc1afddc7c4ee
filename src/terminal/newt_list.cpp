#include "terminal/newt_list.h"

#include <newt.h>

#include <algorithm>

#include "base/text.h"
#include "terminal/newt_form.h"

namespace terminal::newt {
namespace {

std::vector<std::string> shown_labels(const std::vector<Choice>& choices, int& widest) {
  std::vector<std::string> labels;
  labels.reserve(choices.size());
  widest = 0;
  for (const auto& c : choices) {
    labels.push_back(base::escape_all_controls(c.label));
    widest = std::max(widest, columns(labels.back()));
  }
  return labels;
}

// The keys a list hands over to its controller: Enter, Esc, Backspace and every printable
// character and UTF-8 byte always; the moves and Space when the controller moves the list
// itself (see ListController::takes_moves). A typed blank is never text: Space ticks.
std::vector<int> handed_over_keys(bool moves) {
  std::vector<int> keys = {NEWT_KEY_ENTER, NEWT_KEY_ESCAPE, NEWT_KEY_BKSPC, 0x7f, 0x08};
  if (moves) {
    keys.insert(keys.end(), {NEWT_KEY_UP, NEWT_KEY_DOWN, NEWT_KEY_PGUP, NEWT_KEY_PGDN,
                             NEWT_KEY_HOME, NEWT_KEY_END, ' '});
  }
  for (int c = 0x21; c < 0x7f; ++c) keys.push_back(c);
  for (int c = 0x80; c < 0x100; ++c) keys.push_back(c);
  return keys;
}

ListKey list_key(int code) {
  switch (code) {
    case NEWT_KEY_UP:
      return {ListKey::up};
    case NEWT_KEY_DOWN:
      return {ListKey::down};
    case NEWT_KEY_PGUP:
      return {ListKey::page_up};
    case NEWT_KEY_PGDN:
      return {ListKey::page_down};
    case NEWT_KEY_HOME:
      return {ListKey::home};
    case NEWT_KEY_END:
      return {ListKey::end};
    case ' ':
      return {ListKey::space};
    case NEWT_KEY_ENTER:
      return {ListKey::enter};
    case NEWT_KEY_ESCAPE:
      return {ListKey::escape};
    case NEWT_KEY_BKSPC:
    case 0x7f:
    case 0x08:
      return {ListKey::backspace};
    default:
      return {ListKey::character, static_cast<char>(code)};
  }
}

// The list component with the rows in sight, the cursor and (in a checkbox list) the ticks.
// A list with no row in sight is an empty list box whatever its kind: newt's checkbox tree
// reads a current item that an empty tree does not have, on any key.
newtComponent list_in_sight(const ListController& controller, const Layout& layout, int width,
                            const std::vector<Choice>& choices,
                            const std::vector<std::string>& labels) {
  const ListFilter& filter = controller.list();
  const std::size_t rows = filter.rows_shown();
  auto entry = [&](std::size_t row) { return filter.visible()[filter.top() + row]; };
  if (controller.kind() == ListKind::radio || rows == 0) {
    newtComponent list = newtListbox(-1, -1, layout.list_height, NEWT_FLAG_RETURNEXIT);
    for (std::size_t row = 0; row < rows; ++row) {
      newtListboxAppendEntry(list, labels[entry(row)].c_str(), &choices[entry(row)]);
    }
    newtListboxSetWidth(list, width);
    if (rows > 0) newtListboxSetCurrent(list, static_cast<int>(filter.cursor() - filter.top()));
    return list;
  }
  newtComponent list = newtCheckboxTree(-1, -1, layout.list_height, 0);
  for (std::size_t row = 0; row < rows; ++row) {
    const void* data = &choices[entry(row)];
    newtCheckboxTreeAddItem(list, labels[entry(row)].c_str(), data, 0, NEWT_ARG_APPEND,
                            NEWT_ARG_LAST);
    newtCheckboxTreeSetEntryValue(list, data, filter.ticked(entry(row)) ? '*' : ' ');
  }
  newtCheckboxTreeSetWidth(list, width);
  newtCheckboxTreeSetCurrent(list,
                             const_cast<Choice*>(&choices[entry(filter.cursor() - filter.top())]));
  return list;
}

// The list beside a scroll bar of ours for the whole list.
Middle with_scroll_bar(newtComponent list, const Layout& layout, const ListFilter& filter) {
  newtComponent bar = newtVerticalScrollbar(-1, -1, layout.list_height, NEWT_COLORSET_LISTBOX,
                                            NEWT_COLORSET_ACTLISTBOX);
  newtScrollbarSet(bar, static_cast<int>(filter.cursor()) + 1,
                   static_cast<int>(filter.visible().size()));
  Middle middle{list, newtCreateGrid(2, 1)};
  newtGridSetField(middle.subgrid, 0, 0, NEWT_GRID_COMPONENT, list, 0, 0, 0, 0, NEWT_ANCHOR_LEFT,
                   0);
  newtGridSetField(middle.subgrid, 1, 0, NEWT_GRID_COMPONENT, bar, 1, 0, 0, 0, 0, 0);
  return middle;
}

// Where newt's own list left the cursor and the ticks, for the next frame. Nothing to read
// when no row was drawn.
void read_back(newtComponent list, ListController& controller, const std::vector<Choice>& choices) {
  ListFilter& filter = controller.list();
  const std::size_t rows = filter.rows_shown();
  if (rows == 0) return;
  const bool checkbox = controller.kind() == ListKind::checkbox;
  const void* current = checkbox ? newtCheckboxTreeGetCurrent(list) : newtListboxGetCurrent(list);
  // The rows in sight as they were drawn, before a move here changes anything.
  const std::size_t top = filter.top();
  for (std::size_t row = 0; row < rows; ++row) {
    const std::size_t entry = filter.visible()[top + row];
    const Choice* choice = &choices[entry];
    if (choice == current)
      filter.move(static_cast<long>(top + row) - static_cast<long>(filter.cursor()));
    if (checkbox) {
      const bool ticked = newtCheckboxTreeGetEntryValue(list, choice) == '*';
      if (ticked != filter.ticked(entry)) filter.toggle_entry(entry);
    }
  }
}

// The filter's line at the foot of the screen while something is typed.
class FilterLine {
 public:
  FilterLine(const ListController& controller, std::size_t total)
      : shown_(controller.filters() && !controller.list().text().empty()) {
    if (!shown_) return;
    const ListFilter& filter = controller.list();
    std::string line = "Filter: " + base::escape_controls(filter.text()) + "  (" +
                       std::to_string(filter.visible().size()) + " of " + std::to_string(total) +
                       ")";
    newtPushHelpLine(line.c_str());
  }
  FilterLine(const FilterLine&) = delete;
  FilterLine& operator=(const FilterLine&) = delete;
  ~FilterLine() {
    if (shown_) newtPopHelpLine();
  }

 private:
  bool shown_;
};
}  // namespace

// A radio or checkbox list whose keys the controller decides (see list_controller.h). newt
// is given only the rows in sight, with a scroll bar of ours for the whole list, so that a
// list of tens of thousands of entries opens and answers at once; the window is built
// afresh after every key that the controller handles. Nothing on cancel.
std::optional<ListFilter> run_list(const std::string& title, const std::string& text,
                                   const std::vector<Choice>& choices, ListKind kind,
                                   Typing typing) {
  Screen screen;
  int widest = 0;
  const std::vector<std::string> labels = shown_labels(choices, widest);
  // Room for the scroll bar, and for "[ ] " before each label of a checkbox list.
  const int extra = kind == ListKind::checkbox ? 6 : 2;
  const Layout layout =
      fit(screen, title, shown_text(text), static_cast<int>(choices.size()), widest + extra);
  ListController controller(choices, kind, typing, layout.list_height);
  const std::vector<int> typing_keys = handed_over_keys(false);
  const std::vector<int> all_keys = handed_over_keys(true);
  OwnKeys own;
  for (;;) {
    const bool scrolls = controller.scrolls();
    own.keys = controller.takes_moves() ? all_keys : typing_keys;
    own.focus = controller.focus();
    newtComponent list =
        list_in_sight(controller, layout, layout.width - (scrolls ? 2 : 0), choices, labels);
    const Middle middle = scrolls ? with_scroll_bar(list, layout, controller.list()) : Middle{list};
    Ending ending;
    {
      FilterLine line(controller, choices.size());
      ending = run_dialog(
          title, layout, middle, [&] { read_back(list, controller, choices); }, own);
    }
    controller.set_focus(ending.focus);
    auto state = ListController::State::cancelled;
    if (ending.kind == Ending::key) {
      state = controller.press(list_key(ending.key_code));
    } else if (ending.kind == Ending::confirmed) {
      // The Ok button, or F12: as Enter on Ok.
      controller.set_focus(DialogFocus::ok);
      state = controller.press({ListKey::enter});
    }
    own.window_open = ending.kind == Ending::key;
    if (state == ListController::State::open) continue;
    // A key that confirms or cancels leaves the window to close here.
    if (own.window_open) newtPopWindowNoRefresh();
    if (state == ListController::State::cancelled) return std::nullopt;
    return controller.list();
  }
}

}  // namespace terminal::newt
