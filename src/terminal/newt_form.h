#pragma once
// The newt side of every dialog: the screen, set up for exactly the lifetime of one dialog, the
// layout of a window with text, a middle component and Ok/Cancel, and the run of its form
// until a key, a button or a signal ends it. For the dialogs' own files only.
#include <newt.h>

#include <functional>
#include <string>
#include <vector>

#include "terminal/dialog_focus.h"

namespace terminal::newt {

// Columns on screen, as newt's sizes count them.
int columns(const std::string& shown);

// Dialog text keeps its line breaks; every other control character is shown escaped.
std::string shown_text(const std::string& text);

// newt is set up for exactly the lifetime of one dialog; the screen is restored on
// every way out, exceptions included.
class Screen {
 public:
  Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen();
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
           int list_width);

// How a run of the form ended: confirmed, cancelled, or one of the caller's own keys,
// with the place that had the focus.
struct Ending {
  enum Kind { confirmed, cancelled, key } kind = confirmed;
  int key_code = 0;
  DialogFocus focus = DialogFocus::middle;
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
  DialogFocus focus = DialogFocus::middle;
  bool window_open = false;
};

// One window with text, the middle and Ok/Cancel. Esc cancels; Ctrl-C throws base::Interrupted;
// Enter on a list or entry that ends the form confirms, as Ok does. Keys of `own` end the
// run as Ending::key, for the caller to handle, and leave the window open for the next
// run: opening a window discards what was typed ahead. On confirmation and on those keys
// `read_answer` runs while the components still live.
Ending run_dialog(const std::string& title, const Layout& layout, Middle middle,
                  const std::function<void()>& read_answer, const OwnKeys& own = {});

}  // namespace terminal::newt
