// What each key does in each kind of list, without a terminal: the keys go in as the
// dialog reports them, the state, the cursor's row, the ticks and the filter come out.
#include "terminal/list_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace list_controller_cases {

using terminal::Choice;
using terminal::DialogFocus;
using terminal::ListController;
using terminal::ListKey;
using terminal::ListKind;
using terminal::Typing;
using State = ListController::State;

const std::vector<Choice> confirmation = {{"yes", "Yes, delete now"}, {"no", "No, cancel"}};
const std::vector<Choice> menu = {{"create", "Create Snapshot"},
                                  {"restore", "Restore Snapshot"},
                                  {"list", "List Snapshots"},
                                  {"delete", "Delete Snapshot"},
                                  {"vm_stop", "Stop VM"},
                                  {"host", "Shutdown ESXi Host"},
                                  {"quit", "Quit"}};
const std::vector<Choice> vms = {
    {"db-01", "db-01"}, {"web-01", "web-01"}, {"web-02", "web-02"}, {"Ünïcødé", "Ünïcødé"}};

// Keys written as a string: a plain character is typed; "\n" is Enter, "\x1b" Esc, "\b"
// Backspace, " " Space, "\t" moves the focus to the Ok button, "\v" to Cancel; 'v' and '^'
// after '~' are Down and Up, '~>' Page Down, '~<' Page Up, '~h' Home, '~e' End.
std::vector<ListKey> keys(const std::string& typed) {
  std::vector<ListKey> out;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (c == '~' && i + 1 < typed.size()) {
      const char m = typed[++i];
      const ListKey::Code code = m == 'v'   ? ListKey::down
                                 : m == '^' ? ListKey::up
                                 : m == '>' ? ListKey::page_down
                                 : m == '<' ? ListKey::page_up
                                 : m == 'h' ? ListKey::home
                                            : ListKey::end;
      out.push_back({code});
    } else if (c == '\n') {
      out.push_back({ListKey::enter});
    } else if (c == '\x1b') {
      out.push_back({ListKey::escape});
    } else if (c == '\b') {
      out.push_back({ListKey::backspace});
    } else if (c == ' ') {
      out.push_back({ListKey::space});
    } else {
      out.push_back({ListKey::character, c});
    }
  }
  return out;
}

struct Outcome {
  State state = State::open;
  std::string current;  // the value under the cursor, "" when none is in sight
  std::vector<std::string> ticked;
  std::string filter;
  std::size_t shown = 0;
};

// Presses the keys in turn, as the dialog would, until one ends the dialog; '\t' and '\v'
// set the focus as Tab does in the toolkit.
Outcome press(const std::vector<Choice>& choices, ListKind kind, Typing typing,
              const std::string& typed, int height = 10) {
  ListController controller(choices, kind, typing, height);
  Outcome run;
  for (std::size_t at = 0; at < typed.size() && run.state == State::open;) {
    const char c = typed[at];
    if (c == '\t' || c == '\v') {
      controller.set_focus(c == '\t' ? DialogFocus::ok : DialogFocus::cancel);
      ++at;
      continue;
    }
    const std::size_t width = c == '~' ? 2 : 1;
    run.state = controller.press(keys(typed.substr(at, width)).front());
    at += width;
  }
  const Choice* current = controller.list().current();
  run.current = current != nullptr ? current->value : "";
  run.ticked = controller.list().ticked_values();
  run.filter = controller.list().text();
  run.shown = controller.list().visible().size();
  return run;
}

struct Case {
  const char* name;
  const std::vector<Choice>* choices;
  ListKind kind;
  Typing typing;
  std::string typed;
  State state;
  std::string current;
  std::vector<std::string> ticked = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Case> cases = {
    // A confirmation never filters: "n" and "no" reach "No", whatever else is typed.
    {"ConfirmEnterAtOnceIsYes", &confirmation, ListKind::radio, Typing::jumps, "\n",
     State::confirmed, "yes"},
    {"ConfirmNEnter", &confirmation, ListKind::radio, Typing::jumps, "n\n", State::confirmed, "no"},
    {"ConfirmNoEnter", &confirmation, ListKind::radio, Typing::jumps, "no\n", State::confirmed,
     "no"},
    {"ConfirmUpperCaseNo", &confirmation, ListKind::radio, Typing::jumps, "NO\n", State::confirmed,
     "no"},
    {"ConfirmNothingStartsWithX", &confirmation, ListKind::radio, Typing::jumps, "n x\n",
     State::confirmed, "no"},
    {"ConfirmBackspaceKeepsNo", &confirmation, ListKind::radio, Typing::jumps, "n\b\b\n",
     State::confirmed, "no"},
    {"ConfirmNThenYes", &confirmation, ListKind::radio, Typing::jumps, "ny\n", State::confirmed,
     "yes"},
    {"ConfirmNOnTheOkButton", &confirmation, ListKind::radio, Typing::jumps, "\tn\n",
     State::confirmed, "no"},
    {"ConfirmEnterOnCancel", &confirmation, ListKind::radio, Typing::jumps, "\v\n",
     State::cancelled, "yes"},
    {"ConfirmSpaceOnOk", &confirmation, ListKind::radio, Typing::jumps, "n\t ", State::confirmed,
     "no"},
    {"ConfirmEscape", &confirmation, ListKind::radio, Typing::jumps, "\x1b", State::cancelled,
     "yes"},
    // The menu: a letter moves to the next row that starts with it, wrapping.
    {"MenuQuit", &menu, ListKind::radio, Typing::jumps, "q\n", State::confirmed, "quit"},
    {"MenuSameLetterMovesOn", &menu, ListKind::radio, Typing::jumps, "ss\n", State::confirmed,
     "host"},
    {"MenuSameLetterWraps", &menu, ListKind::radio, Typing::jumps, "sss\n", State::confirmed,
     "vm_stop"},
    {"MenuLetterFromTheCursorOn", &menu, ListKind::radio, Typing::jumps, "~ed\n", State::confirmed,
     "delete"},
    {"MenuDownThenEnter", &menu, ListKind::radio, Typing::jumps, "~v~v\n", State::confirmed,
     "list"},
    // A picker filters, whatever the case, by every letter (not only ASCII).
    {"PickerFilters", &vms, ListKind::radio, Typing::filters, "WEB-02\n", State::confirmed,
     "web-02"},
    {"PickerFoldsUtf8", &vms, ListKind::radio, Typing::filters, "ünï\n", State::confirmed,
     "Ünïcødé"},
    {"PickerUtf8TypedUpperCase", &vms, ListKind::radio, Typing::filters, "ÜNÏ\n", State::confirmed,
     "Ünïcødé"},
    // An empty radio picker has nothing to confirm: Enter waits, Esc cancels, Backspace widens.
    {"RadioPickerEmptyEnterWaits", &vms, ListKind::radio, Typing::filters, "zz\n", State::open, ""},
    {"RadioPickerEmptyEscape", &vms, ListKind::radio, Typing::filters, "zz~v \x1b",
     State::cancelled, ""},
    {"RadioPickerEmptyWidens", &vms, ListKind::radio, Typing::filters, "web-0z\b~v\n",
     State::confirmed, "web-02"},
    // An empty checkbox picker: every key works, Enter gives the ticks (hidden ones too).
    {"CheckboxPickerEmptyEnter",
     &vms,
     ListKind::checkbox,
     Typing::filters,
     " z\n",
     State::confirmed,
     "",
     {"db-01"}},
    {"CheckboxPickerEmptyNoTicks",
     &vms,
     ListKind::checkbox,
     Typing::filters,
     "z\n",
     State::confirmed,
     "",
     {}},
    {"CheckboxPickerEmptyOk",
     &vms,
     ListKind::checkbox,
     Typing::filters,
     "z\t\n",
     State::confirmed,
     "",
     {}},
    {"CheckboxPickerEmptySpaceTicksNothing",
     &vms,
     ListKind::checkbox,
     Typing::filters,
     "z ~v~^~>~<~h~e \n",
     State::confirmed,
     "",
     {}},
    {"CheckboxPickerEmptyEscape",
     &vms,
     ListKind::checkbox,
     Typing::filters,
     " z\x1b",
     State::cancelled,
     "",
     {"db-01"}},
    {"CheckboxPickerEmptyNarrowsFurther",
     &vms,
     ListKind::checkbox,
     Typing::filters,
     "zq\b\b~v \n",
     State::confirmed,
     "web-02",
     {"web-01"}},
    // Space ticks and moves on; on a button it presses the button.
    {"CheckboxSpaceTicksAndMoves",
     &vms,
     ListKind::checkbox,
     Typing::filters,
     "  ~^ \n",
     State::confirmed,
     "web-02",
     {"db-01"}},
    {"CheckboxSpaceOnCancel",
     &vms,
     ListKind::checkbox,
     Typing::filters,
     " \v ",
     State::cancelled,
     "web-01",
     {"db-01"}},
    // An option list is not a picker: letters jump and never filter.
    {"OptionsJump",
     &vms,
     ListKind::checkbox,
     Typing::jumps,
     "w  \n",
     State::confirmed,
     "Ünïcødé",
     {"web-01", "web-02"}},
};

class ListKeys : public testing::TestWithParam<Case> {};

TEST_P(ListKeys, EndAsExpected) {
  const Case& c = GetParam();
  const Outcome run = press(*c.choices, c.kind, c.typing, c.typed);
  EXPECT_EQ(run.state, c.state);
  EXPECT_EQ(run.current, c.current);
  EXPECT_EQ(run.ticked, c.ticked);
}

INSTANTIATE_TEST_SUITE_P(Table, ListKeys, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ListController, OnlyPickersFilter) {
  for (ListKind kind : {ListKind::radio, ListKind::checkbox}) {
    const Outcome jumps = press(vms, kind, Typing::jumps, "web");
    EXPECT_EQ(jumps.filter, "");
    EXPECT_EQ(jumps.shown, vms.size());
    const Outcome filters = press(vms, kind, Typing::filters, "web");
    EXPECT_EQ(filters.filter, "web");
    EXPECT_EQ(filters.shown, 2u);
  }
}

TEST(ListController, TakesTheMovesOnlyWhereTheToolkitCannot) {
  // Fits the window: the toolkit's own list moves and ticks.
  ListController fits(vms, ListKind::checkbox, Typing::filters, 10);
  EXPECT_FALSE(fits.takes_moves());
  // Scrolls: only part of the list is drawn, so moves are the controller's.
  ListController scrolls(vms, ListKind::checkbox, Typing::filters, 2);
  EXPECT_TRUE(scrolls.scrolls());
  EXPECT_TRUE(scrolls.takes_moves());
  // Empty: nothing may ask the toolkit for the current row of an empty list.
  fits.press({ListKey::character, 'z'});
  EXPECT_FALSE(fits.scrolls());
  EXPECT_TRUE(fits.takes_moves());
  fits.press({ListKey::backspace});
  EXPECT_FALSE(fits.takes_moves());
}

TEST(ListController, MovesOnAButtonMoveTheFocus) {
  ListController list(confirmation, ListKind::radio, Typing::jumps, 10);
  list.set_focus(DialogFocus::ok);
  list.press({ListKey::down});
  EXPECT_EQ(list.focus(), DialogFocus::cancel);
  list.press({ListKey::up});
  EXPECT_EQ(list.focus(), DialogFocus::ok);
  list.press({ListKey::up});
  EXPECT_EQ(list.focus(), DialogFocus::middle);
  EXPECT_EQ(list.list().current()->value, "yes");
}

}  // namespace list_controller_cases
