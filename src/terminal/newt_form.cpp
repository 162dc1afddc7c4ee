#include "terminal/newt_form.h"

#include <slang.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "base/failure.h"
#include "base/interrupt.h"
#include "base/text.h"
#include "terminal/interrupt.h"

namespace terminal::newt {
namespace {

constexpr int ctrl_c = 3;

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
// SIGTERM, SIGHUP or SIGQUIT end the form as Ctrl-C typed in it does. (A timer that looks at the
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
          (exit.u.key == NEWT_KEY_ENTER && ending.focus == DialogFocus::cancel)) {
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

}  // namespace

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

Screen::Screen() {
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

Screen::~Screen() { newtFinished(); }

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

Ending run_dialog(const std::string& title, const Layout& layout, Middle middle,
                  const std::function<void()>& read_answer, const OwnKeys& own) {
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
  newtFormSetCurrent(form, own.focus == DialogFocus::ok       ? ok
                           : own.focus == DialogFocus::cancel ? cancel
                                                              : middle.focus);
  const newtExitStruct exit = run_form(form);

  Ending ending;
  newtComponent current = newtFormGetCurrent(form);
  ending.focus = current == ok       ? DialogFocus::ok
                 : current == cancel ? DialogFocus::cancel
                                     : DialogFocus::middle;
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

}  // namespace terminal::newt
