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

#include "terminal/display_text.h"
#include "terminal/failure.h"
#include "terminal/interrupt.h"
#include "terminal/masked_prompt.h"

namespace terminal {
namespace {

constexpr int ctrl_c = 3;

// Columns on screen, as newt's sizes count them.
int columns(const std::string& shown) { return static_cast<int>(display_width(shown)); }

// Dialog text keeps its line breaks; every other control character is shown escaped.
std::string shown_text(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    out += escape_all_controls(std::string_view(text).substr(start, end - start));
    if (end == std::string::npos) return out;
    out += '\n';
    start = end + 1;
  }
}

void check_terminal() {
  if (isatty(STDIN_FILENO) != 1)
    throw Failure("Cannot show a dialog: standard input is not a terminal");
  if (isatty(STDOUT_FILENO) != 1)
    throw Failure("Cannot show a dialog: standard output is not a terminal");
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") {
    throw Failure(
        "Cannot show a dialog: the terminal type (TERM) is not set or cannot show dialogs");
  }
  // newt's own set-up ends the process on a terminal type it does not know.
  std::string type = term;
  if (SLtt_initialize(type.data()) != 0) {
    throw Failure("Cannot show a dialog: unknown terminal type '" + escape_controls(type) +
                  "' (TERM)");
  }
}

// newt is set up for exactly the lifetime of one dialog; the screen is restored on
// every way out, exceptions included.
class Screen {
 public:
  Screen() {
    check_terminal();
    throw_if_interrupted();
    // Lines printed before the dialog must reach the terminal before newt takes it.
    std::cout.flush();
    std::fflush(stdout);
    // newt draws UTF-8 only when the locale says so.
    std::setlocale(LC_CTYPE, "");
    if (newtInit() != 0) throw Failure("Cannot show a dialog: the terminal cannot be set up");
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

enum class Outcome { confirmed, cancelled };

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
  int widest = std::max({40, columns(escape_all_controls(title)) + 4, list_width});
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

// One window with text, the middle component and Ok/Cancel. Esc cancels; Ctrl-C
// throws Interrupted; Enter on a list or entry that ends the form confirms, as Ok does.
// On confirmation `read_answer` runs while the components still live.
Outcome run_dialog(const std::string& title, const Layout& layout, newtComponent middle,
                   const std::function<void()>& read_answer) {
  newtComponent ok = nullptr;
  newtComponent cancel = nullptr;
  newtGrid buttons =
      newtButtonBar(const_cast<char*>("Ok"), &ok, const_cast<char*>("Cancel"), &cancel, nullptr);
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
  newtGridSetField(grid, 0, row++, NEWT_GRID_COMPONENT, middle, 0, 0, 0, 1, NEWT_ANCHOR_LEFT, 0);
  newtGridSetField(grid, 0, row, NEWT_GRID_SUBGRID, buttons, 0, 0, 0, 0, 0, NEWT_GRID_FLAG_GROWX);
  std::string shown_title = escape_all_controls(title);
  newtGridWrappedWindow(grid, shown_title.data());

  newtComponent form = newtForm(nullptr, nullptr, 0);
  newtGridAddComponentsToForm(grid, form, 1);
  newtFormAddHotKey(form, NEWT_KEY_ESCAPE);
  newtFormAddHotKey(form, ctrl_c);
  // Enter confirms from the list too (a checkbox list would tick instead), unless the
  // Cancel button has the focus.
  newtFormAddHotKey(form, NEWT_KEY_ENTER);
  newtFormSetCurrent(form, middle);
  // newt goes on waiting for a key when a signal interrupts it: it watches the wake-up
  // descriptor too, so that kill -INT, SIGTERM or SIGHUP end the form as Ctrl-C typed in it
  // does. (A timer that looks at the flag instead lost keys typed quickly under load.)
  if (interrupt_wake_fd() >= 0) newtFormWatchFd(form, interrupt_wake_fd(), NEWT_FD_READ);
  newtExitStruct exit{};
  for (;;) {
    newtFormRun(form, &exit);
    if (exit.reason != newtExitStruct::NEWT_EXIT_FDREADY) break;
    drain_interrupt_wake();
    if (interrupt_requested()) break;  // else a wake-up left over from an earlier signal
  }

  enum { confirm, cancelled, interrupted, failed } result = confirm;
  switch (exit.reason) {
    case newtExitStruct::NEWT_EXIT_HOTKEY:
      if (exit.u.key == ctrl_c) {
        result = interrupted;
      } else if (exit.u.key == NEWT_KEY_ESCAPE ||
                 (exit.u.key == NEWT_KEY_ENTER && newtFormGetCurrent(form) == cancel)) {
        result = cancelled;
      }
      break;  // F12 confirms, as in whiptail
    case newtExitStruct::NEWT_EXIT_COMPONENT:
      if (exit.u.co == cancel) result = cancelled;
      break;
    case newtExitStruct::NEWT_EXIT_ERROR:
      result = failed;
      break;
    default:
      break;
  }
  // Also when the hang-up of the terminal ended its input first.
  if (interrupt_requested()) result = interrupted;
  struct Teardown {
    newtComponent form;
    newtGrid grid;
    ~Teardown() {
      newtFormDestroy(form);
      newtGridFree(grid, 1);
      newtPopWindowNoRefresh();
    }
  } teardown{form, grid};
  switch (result) {
    case interrupted:
      clear_interrupt();
      throw Interrupted();
    case failed:
      throw Failure("Cannot read the answer to a dialog: the terminal input ended");
    case cancelled:
      return Outcome::cancelled;
    case confirm:
      break;
  }
  read_answer();
  return Outcome::confirmed;
}

// A scroll bar only when the list does not fit.
int scroll_flag(const Layout& layout, const std::vector<Choice>& choices) {
  return static_cast<int>(choices.size()) > layout.list_height ? NEWT_FLAG_SCROLL : 0;
}

std::vector<std::string> shown_labels(const std::vector<Choice>& choices, int& widest) {
  std::vector<std::string> labels;
  widest = 0;
  for (const auto& c : choices) {
    labels.push_back(escape_all_controls(c.label));
    widest = std::max(widest, columns(labels.back()));
  }
  return labels;
}

}  // namespace

// newt does not free a form's list of watched descriptors (8 bytes a dialog): not ours to fix,
// and not to be reported as our leak, nor counted on the screen, by the sanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:newtFormWatchFd\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

std::optional<std::string> NewtDialogs::radio_list(const std::string& title,
                                                   const std::string& text,
                                                   const std::vector<Choice>& choices) {
  Screen screen;
  int widest = 0;
  auto labels = shown_labels(choices, widest);
  // Room for the scroll bar.
  Layout layout =
      fit(screen, title, shown_text(text), static_cast<int>(choices.size()), widest + 2);
  newtComponent list =
      newtListbox(-1, -1, layout.list_height, NEWT_FLAG_RETURNEXIT | scroll_flag(layout, choices));
  for (std::size_t i = 0; i < choices.size(); ++i) {
    newtListboxAppendEntry(list, labels[i].c_str(), &choices[i]);
  }
  newtListboxSetWidth(list, layout.width);
  std::optional<std::string> answer;
  Outcome outcome = run_dialog(title, layout, list, [&] {
    const void* current = newtListboxGetCurrent(list);
    if (current != nullptr) answer = static_cast<const Choice*>(current)->value;
  });
  if (outcome == Outcome::cancelled || choices.empty()) return std::nullopt;
  return answer;
}

std::optional<std::vector<std::string>> NewtDialogs::checkbox_list(
    const std::string& title, const std::string& text, const std::vector<Choice>& choices) {
  Screen screen;
  int widest = 0;
  auto labels = shown_labels(choices, widest);
  // "[ ] " before each label, the scroll bar after.
  Layout layout =
      fit(screen, title, shown_text(text), static_cast<int>(choices.size()), widest + 6);
  newtComponent tree = newtCheckboxTree(-1, -1, layout.list_height, scroll_flag(layout, choices));
  for (std::size_t i = 0; i < choices.size(); ++i) {
    newtCheckboxTreeAddItem(tree, labels[i].c_str(), &choices[i], 0, NEWT_ARG_APPEND,
                            NEWT_ARG_LAST);
  }
  newtCheckboxTreeSetWidth(tree, layout.width);
  std::vector<std::string> ticked;
  Outcome outcome = run_dialog(title, layout, tree, [&] {
    for (const auto& choice : choices) {
      if (newtCheckboxTreeGetEntryValue(tree, &choice) == '*') ticked.push_back(choice.value);
    }
  });
  if (outcome == Outcome::cancelled) return std::nullopt;
  return ticked;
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
  Outcome outcome = run_dialog(title, layout, entry, [&] {
    const char* value = newtEntryGetValue(entry);
    answer = value != nullptr ? value : "";
  });
  if (outcome == Outcome::cancelled) return std::nullopt;
  return answer;
}

std::string NewtDialogs::masked_prompt(const std::string& prompt) {
  return read_masked_line(prompt, STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace terminal
