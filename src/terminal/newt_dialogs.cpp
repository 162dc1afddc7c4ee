#include "terminal/newt_dialogs.h"

#include <newt.h>
#include <slang.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

#include "base/failure.h"
#include "base/interrupt.h"
#include "base/text.h"
#include "terminal/interrupt.h"
#include "terminal/list_controller.h"
#include "terminal/list_filter.h"
#include "terminal/masked_prompt.h"

namespace terminal {
namespace {

constexpr int ctrl_c = 3;

// Columns on screen, as newt's sizes count them.
int columns(const std::string& shown) { return static_cast<int>(base::display_width(shown)); }

// Dialog text keeps its line breaks; every other control character is shown escaped.
std::string shown_text(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    out += base::escape_all_controls(std::string_view(text).substr(start, end - start));
    if (end == std::string::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

void check_terminal() {
  if (isatty(STDIN_FILENO) != 1)
    throw base::Failure("Cannot show a dialog: standard input is not a terminal");
  if (isatty(STDOUT_FILENO) != 1)
    throw base::Failure("Cannot show a dialog: standard output is not a terminal");
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") {
    throw base::Failure(
        "Cannot show a dialog: the terminal type (TERM) is not set or cannot show dialogs");
  }
  // newt's own set-up ends the process on a terminal type it does not know.
  std::string type = term;
  if (SLtt_initialize(type.data()) != 0) {
    throw base::Failure("Cannot show a dialog: unknown terminal type '" +
                        base::escape_controls(type) + "' (TERM)");
  }
}

// newt is set up for exactly the lifetime of one dialog; the screen is restored on
// every way out, exceptions included.
class Screen {
 public:
  Screen() {
    check_terminal();
    base::throw_if_interrupted();
    // Lines printed before the dialog must reach the terminal before newt takes it.
    std::cout.flush();
    std::fflush(stdout);
    // newt draws UTF-8 only when the locale says so.
    std::setlocale(LC_CTYPE, "");
    if (newtInit() != 0) throw base::Failure("Cannot show a dialog: the terminal cannot be set up");
    newtCls();
    newtGetScreenSize(&cols_, &rows_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen() { newtFinished(); }
  int cols() const { return cols_; }
  int rows() const { return rows_; }

 private:
  int cols_ = 80;
  int rows_ = 24;
};

struct Layout {
  int width;         // of the text and the list
  int text_height;   // rows of text shown (scrolls when cut)
  int list_height;   // rows of list shown (scrolls when cut)
  std::string text;  // reflowed
};

// Fits text and list into the screen: the window frame, the padding and a row of
// buttons take about ten rows, the rest is shared with the list taking most.
Layout fit(const Screen& screen, const std::string& title, const std::string& text, int list_rows,
           int list_width) {
  Layout l{};
  int widest = std::max({40, columns(base::escape_all_controls(title)) + 4, list_width});
  l.width = std::clamp(widest, 10, std::max(10, screen.cols() - 8));
  int text_w = 0;
  int text_h = 0;
  std::string source = text;
  char* reflowed = newtReflowText(source.data(), l.width, 0, 0, &text_w, &text_h);
  l.text = reflowed != nullptr ? reflowed : source;
  std::free(reflowed);
  if (text.empty()) text_h = 0;
  int room = std::max(2, screen.rows() - 11);
  l.list_height = std::clamp(list_rows, 1, std::max(1, room - std::min(text_h, room / 2)));
  l.text_height = std::clamp(text_h, text.empty() ? 0 : 1, std::max(1, room - l.list_height));
  return l;
}

// How a run of the form ended: confirmed, cancelled, or one of the caller's own keys,
// with the place that had the focus.
struct Ending {
  enum Kind { confirmed, cancelled, key } kind = confirmed;
  int key_code = 0;
  enum Focus { middle, ok, cancel } focus = middle;
};

// The middle of a dialog: the component that takes the focus at open, and what the grid
// holds (that component, or a subgrid around it).
struct Middle {
  newtComponent focus;
  newtGrid subgrid = nullptr;
};

// What the caller's own keys need: the keys, where the focus goes, and whether the window
// of the previous run is still open.
struct OwnKeys {
  std::vector<int> keys;
  Ending::Focus focus = Ending::middle;
  bool window_open = false;
};

// The window's grid: the text (when there is one), the middle and the buttons.
newtGrid window_grid(const Layout& layout, const Middle& middle, newtGrid buttons) {
  newtComponent textbox = nullptr;
  if (layout.text_height > 0) {
    int flags = NEWT_FLAG_WRAP;
    int lines = 1 + static_cast<int>(std::count(layout.text.begin(), layout.text.end(), '\n'));
    if (lines > layout.text_height) flags |= NEWT_FLAG_SCROLL;
    textbox = newtTextbox(-1, -1, layout.width, layout.text_height, flags);
    newtTextboxSetText(textbox, layout.text.c_str());
  }
  newtGrid grid = newtCreateGrid(1, textbox != nullptr ? 3 : 2);
  int row = 0;
  if (textbox != nullptr) {
    newtGridSetField(grid, 0, row++, NEWT_GRID_COMPONENT, textbox, 0, 0, 0, 1, NEWT_ANCHOR_LEFT, 0);
  }
  if (middle.subgrid != nullptr) {
    newtGridSetField(grid, 0, row++, NEWT_GRID_SUBGRID, middle.subgrid, 0, 0, 0, 1,
                     NEWT_ANCHOR_LEFT, 0);
  } else {
    newtGridSetField(grid, 0, row++, NEWT_GRID_COMPONENT, middle.focus, 0, 0, 0, 1,
                     NEWT_ANCHOR_LEFT, 0);
  }
  newtGridSetField(grid, 0, row, NEWT_GRID_SUBGRID, buttons, 0, 0, 0, 0, 0, NEWT_GRID_FLAG_GROWX);
  return grid;
}

// Runs the form until a key, a component or a signal ends it. newt goes on waiting for a key
// when a signal interrupts it: it watches the wake-up descriptor too, so that kill -INT,
// SIGTERM or SIGHUP end the form as Ctrl-C typed in it does. (A timer that looks at the
// flag instead lost keys typed quickly under load.)
newtExitStruct run_form(newtComponent form) {
  if (interrupt_wake_fd() >= 0) newtFormWatchFd(form, interrupt_wake_fd(), NEWT_FD_READ);
  newtExitStruct exit{};
  for (;;) {
    newtFormRun(form, &exit);
    if (exit.reason != newtExitStruct::NEWT_EXIT_FDREADY) break;
    drain_interrupt_wake();
    if (base::interrupt_requested()) break;  // else a wake-up left over from an earlier signal
  }
  return exit;
}

enum class Outcome { confirm, cancelled, interrupted, failed, key };

// What ended the form means; a key of the caller's own is kept in `ending`. The caller's
// own keys come before Esc and Enter, so that a list can decide what those do.
Outcome outcome_of(const newtExitStruct& exit, newtComponent cancel, const OwnKeys& own,
                   Ending& ending) {
  // Also when the hang-up of the terminal ended its input first.
  if (base::interrupt_requested()) return Outcome::interrupted;
  switch (exit.reason) {
    case newtExitStruct::NEWT_EXIT_HOTKEY:
      if (exit.u.key == ctrl_c) return Outcome::interrupted;
      if (std::find(own.keys.begin(), own.keys.end(), exit.u.key) != own.keys.end()) {
        ending.key_code = exit.u.key;
        return Outcome::key;
      }
      if (exit.u.key == NEWT_KEY_ESCAPE ||
          (exit.u.key == NEWT_KEY_ENTER && ending.focus == Ending::cancel)) {
        return Outcome::cancelled;
      }
      return Outcome::confirm;  // F12 confirms, as in whiptail
    case newtExitStruct::NEWT_EXIT_COMPONENT:
      return exit.u.co == cancel ? Outcome::cancelled : Outcome::confirm;
    case newtExitStruct::NEWT_EXIT_ERROR:
      return Outcome::failed;
    default:
      return Outcome::confirm;
  }
}

// One window with text, the middle and Ok/Cancel. Esc cancels; Ctrl-C throws base::Interrupted;
// Enter on a list or entry that ends the form confirms, as Ok does. Keys of `own` end the
// run as Ending::key, for the caller to handle, and leave the window open for the next
// run: opening a window discards what was typed ahead. On confirmation and on those keys
// `read_answer` runs while the components still live.
Ending run_dialog(const std::string& title, const Layout& layout, Middle middle,
                  const std::function<void()>& read_answer, const OwnKeys& own = {}) {
  newtComponent ok = nullptr;
  newtComponent cancel = nullptr;
  newtGrid buttons =
      newtButtonBar(const_cast<char*>("Ok"), &ok, const_cast<char*>("Cancel"), &cancel, nullptr);
  newtGrid grid = window_grid(layout, middle, buttons);
  if (own.window_open) {
    newtGridPlace(grid, 1, 1);  // where newtGridWrappedWindow put it in the same window
  } else {
    std::string shown_title = base::escape_all_controls(title);
    newtGridWrappedWindow(grid, shown_title.data());
  }

  newtComponent form = newtForm(nullptr, nullptr, 0);
  newtGridAddComponentsToForm(grid, form, 1);
  newtFormAddHotKey(form, NEWT_KEY_ESCAPE);
  newtFormAddHotKey(form, ctrl_c);
  // Enter confirms from the list too (a checkbox list would tick instead), unless the
  // Cancel button has the focus.
  newtFormAddHotKey(form, NEWT_KEY_ENTER);
  for (int key : own.keys) newtFormAddHotKey(form, key);
  newtFormSetCurrent(form, own.focus == Ending::ok       ? ok
                           : own.focus == Ending::cancel ? cancel
                                                         : middle.focus);
  const newtExitStruct exit = run_form(form);

  Ending ending;
  newtComponent current = newtFormGetCurrent(form);
  ending.focus = current == ok ? Ending::ok : current == cancel ? Ending::cancel : Ending::middle;
  const Outcome outcome = outcome_of(exit, cancel, own, ending);
  struct Teardown {
    newtComponent form;
    newtGrid grid;
    bool keep_window;
    ~Teardown() {
      newtFormDestroy(form);
      newtGridFree(grid, 1);
      if (!keep_window) newtPopWindowNoRefresh();
    }
  } teardown{form, grid, outcome == Outcome::key};
  switch (outcome) {
    case Outcome::interrupted:
      base::clear_interrupt();
      throw base::Interrupted();
    case Outcome::failed:
      throw base::Failure("Cannot read the answer to a dialog: the terminal input ended");
    case Outcome::cancelled:
      ending.kind = Ending::cancelled;
      return ending;
    case Outcome::key:
      ending.kind = Ending::key;
      break;
    case Outcome::confirm:
      break;
  }
  read_answer();
  return ending;
}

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

ListFocus list_focus(Ending::Focus focus) {
  return focus == Ending::ok       ? ListFocus::ok
         : focus == Ending::cancel ? ListFocus::cancel
                                   : ListFocus::list;
}

Ending::Focus ending_focus(ListFocus focus) {
  return focus == ListFocus::ok       ? Ending::ok
         : focus == ListFocus::cancel ? Ending::cancel
                                      : Ending::middle;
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
    own.focus = ending_focus(controller.focus());
    newtComponent list =
        list_in_sight(controller, layout, layout.width - (scrolls ? 2 : 0), choices, labels);
    const Middle middle = scrolls ? with_scroll_bar(list, layout, controller.list()) : Middle{list};
    Ending ending;
    {
      FilterLine line(controller, choices.size());
      ending = run_dialog(
          title, layout, middle, [&] { read_back(list, controller, choices); }, own);
    }
    controller.set_focus(list_focus(ending.focus));
    auto state = ListController::State::cancelled;
    if (ending.kind == Ending::key) {
      state = controller.press(list_key(ending.key_code));
    } else if (ending.kind == Ending::confirmed) {
      // The Ok button, or F12: as Enter on Ok.
      controller.set_focus(ListFocus::ok);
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

}  // namespace

// newt does not free a form's list of watched descriptors (8 bytes a dialog): not ours to fix,
// and not to be reported as our leak, nor counted on the screen, by the sanitizer builds.
// The names are the sanitizer's own hooks, hence reserved.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:newtFormWatchFd\n";
}
extern "C" const char* __lsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "print_suppressions=0";
}

std::optional<std::string> NewtDialogs::radio_list(const std::string& title,
                                                   const std::string& text,
                                                   const std::vector<Choice>& choices,
                                                   Typing typing) {
  std::optional<ListFilter> answer = run_list(title, text, choices, ListKind::radio, typing);
  if (!answer || answer->current() == nullptr) return std::nullopt;
  return answer->current()->value;
}

std::optional<std::vector<std::string>> NewtDialogs::checkbox_list(
    const std::string& title, const std::string& text, const std::vector<Choice>& choices,
    Typing typing) {
  std::optional<ListFilter> answer = run_list(title, text, choices, ListKind::checkbox, typing);
  if (!answer) return std::nullopt;
  return answer->ticked_values();
}

std::optional<std::string> NewtDialogs::text_input(const std::string& title,
                                                   const std::string& text,
                                                   const std::optional<std::string>& default_text,
                                                   bool masked) {
  Screen screen;
  Layout layout = fit(screen, title, shown_text(text), 1, 40);
  int flags = NEWT_FLAG_SCROLL | NEWT_FLAG_RETURNEXIT | (masked ? NEWT_FLAG_PASSWORD : 0);
  newtComponent entry =
      newtEntry(-1, -1, default_text.value_or("").c_str(), layout.width, nullptr, flags);
  std::string answer;
  Ending ending = run_dialog(title, layout, {entry}, [&] {
    const char* value = newtEntryGetValue(entry);
    answer = value != nullptr ? value : "";
  });
  if (ending.kind == Ending::cancelled) return std::nullopt;
  return answer;
}

std::string NewtDialogs::masked_prompt(const std::string& prompt) {
  return read_masked_line(prompt, STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace terminal
