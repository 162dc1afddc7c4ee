// The newt dialogs driven through dialog_probe in tmux, keys in and screen out.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <string>
#include <vector>

#include "support/tmux.h"

namespace {

// A step: "=text" types text, "?text" waits until it shows, "!text" checks that it does
// not show now, "^INT" sends a signal (INT, TERM, HUP) from outside; anything else is a
// tmux key name.
struct Case {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> steps;
  std::string expected;  // the probe's answer line
  std::string stdin_file = {};
  int width = 100;
  int height = 30;
  std::map<std::string, std::string> env = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> long_list(int count) {
  std::vector<std::string> args = {"radio", "Long", "Pick one:"};
  for (int i = 1; i <= count; ++i) {
    std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    args.push_back("v" + n);
    args.push_back("Entry " + n);
  }
  return args;
}

std::vector<std::string> repeat(const std::string& key, int times, std::vector<std::string> then,
                                const std::string& first) {
  std::vector<std::string> steps = {first};
  steps.insert(steps.end(), static_cast<std::size_t>(times), key);
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

const std::vector<std::string> abc = {"radio", "Pick",  "Choose one:", "a",      "Alpha",
                                      "b",     "Bravo", "c",           "Charlie"};
const std::vector<std::string> abcd = {"checkbox", "Tick", "Choose any:", "a", "Alpha", "b",
                                       "Bravo",    "c",    "Charlie",     "d", "Delta"};

// The same lists as object pickers, where typing filters.
std::vector<std::string> picker(std::vector<std::string> args) {
  args[0] = "pick-" + args[0];
  return args;
}

const std::vector<std::string> confirmation = {
    "radio", "Confirm Delete", "Delete 1 VM(s)?", "yes", "Yes, delete now", "no", "No, cancel"};

const std::vector<Case> cases = {
    {"RadioFirstSelectedAtOpen", abc, {"?Charlie", "Enter"}, "ANSWER:a"},
    {"RadioMoveDownEnter", abc, {"?Charlie", "Down", "Enter"}, "ANSWER:b"},
    {"RadioOkButton", abc, {"?Charlie", "Down", "Down", "Tab", "Enter"}, "ANSWER:c"},
    {"RadioCancelButton", abc, {"?Charlie", "Down", "Tab", "Tab", "Enter"}, "CANCELLED"},
    {"RadioEscape", abc, {"?Charlie", "Escape"}, "CANCELLED"},
    {"RadioCtrlC", abc, {"?Charlie", "C-c"}, "INTERRUPTED"},
    // A typed blank is no part of the filter (Space ticks in a checkbox list).
    {"RadioFilterPicks",
     picker(abc),
     {"?Charlie", "=c H", "?Filter: cH  (1 of 3)", "!Alpha", "Enter"},
     "ANSWER:c"},
    // Nothing in sight: Enter waits for a choice.
    {"RadioFilterMatchingNothing",
     picker(abc),
     {"?Charlie", "=zz", "?(0 of 3)", "!Alpha", "Enter", "?(0 of 3)", "BSpace", "BSpace", "?Alpha",
      "Down", "Enter"},
     "ANSWER:b"},
    // Ticked c before a: the answer still comes in list order.
    {"CheckboxTickTwo",
     abcd,
     {"?Delta", "Down", "Down", "Space", "?[*] Charlie", "Up", "Up", "Up", "Space", "?[*] Alpha",
      "Tab", "Enter"},
     "ANSWER:a|c"},
    {"CheckboxNothingTicked", abcd, {"?Delta", "Enter"}, "ANSWER:"},
    // Typing narrows (case-insensitive), Backspace widens, ticks stay with their entries
    // and come back in list order whether shown or not.
    {"CheckboxFilterKeepsTicks",
     picker(abcd),
     {"?Delta", "=R", "?Filter: R  (2 of 4)", "!Alpha", "!Delta", "Space", "?[*] Bravo", "BSpace",
      "?Alpha", "!Filter:", "=d", "?Filter: d  (1 of 4)", "!Bravo", "Space", "?[*] Delta", "BSpace",
      "?[*] Bravo", "Enter"},
     "ANSWER:b|d"},
    {"CheckboxFilterHidesATickedEntry",
     picker(abcd),
     {"?Delta", "Space", "?[*] Alpha", "=lie", "?Filter: lie", "!Alpha", "Space", "Enter"},
     "ANSWER:a|c"},
    // A filter that matches nothing is an ordinary state: every key works on it.
    {"CheckboxEmptyFilterEnterGivesTheTicks",
     picker(abcd),
     {"?Delta", "Space", "?[*] Alpha", "=z", "?(0 of 4)", "!Alpha", "Enter"},
     "ANSWER:a"},
    {"CheckboxEmptyFilterEnterWithNoTicks",
     picker(abcd),
     {"?Delta", "=z", "?(0 of 4)", "Enter"},
     "ANSWER:"},
    {"CheckboxEmptyFilterEscape",
     picker(abcd),
     {"?Delta", "=z", "?(0 of 4)", "Escape"},
     "CANCELLED"},
    {"CheckboxEmptyFilterOtherKeys",
     picker(abcd),
     {"?Delta", "=z", "?(0 of 4)", "Down", "Up", "Space", "PageDown", "Home", "End", "=q",
      "?Filter: zq  (0 of 4)", "BSpace", "BSpace", "?Delta", "!Filter:", "Down", "Space",
      "?[*] Bravo", "Enter"},
     "ANSWER:b"},
    {"CheckboxEmptyFilterOkButton",
     picker(abcd),
     {"?Delta", "=z", "?(0 of 4)", "Tab", "Enter"},
     "ANSWER:"},
    {"RadioEmptyFilterEscape",
     picker(abc),
     {"?Charlie", "=zz", "?(0 of 3)", "Down", "Escape"},
     "CANCELLED"},
    // In every list that is not a picker a letter jumps to the next row that starts with it,
    // so "n" or "no" and Enter answer "No" and never "Yes".
    {"ConfirmationNoEnter", confirmation, {"?No, cancel", "=no", "Enter"}, "ANSWER:no"},
    {"ConfirmationNEnter", confirmation, {"?No, cancel", "=N", "Enter"}, "ANSWER:no"},
    {"ConfirmationYesEnter", confirmation, {"?No, cancel", "=n", "=y", "Enter"}, "ANSWER:yes"},
    {"ConfirmationNoOnTheOkButton",
     confirmation,
     {"?No, cancel", "Tab", "=n", "Enter"},
     "ANSWER:no"},
    {"ConfirmationNothingFiltered",
     confirmation,
     {"?No, cancel", "=xyz", "?Yes, delete now", "?No, cancel", "!Filter:", "Enter"},
     "ANSWER:yes"},
    // Whatever the case, and round from the last row to the first.
    {"ListJumpsAndWraps",
     {"radio", "Menu", "Choose:", "a", "Alpha", "d1", "delta one", "b", "Bravo", "d2", "Delta two"},
     {"?Delta two", "=d", "=d", "=d", "Enter"},
     "ANSWER:d1"},
    {"CheckboxOptionsJump",
     {"checkbox", "Snapshot Options", "Include?", "memory", "Include memory", "quiesce",
      "Quiesce filesystem"},
     {"?Quiesce filesystem", "=q", "Space", "?[*] Quiesce", "=zz", "!Filter:", "Enter"},
     "ANSWER:quiesce"},
    {"CheckboxEscape", abcd, {"?Delta", "Space", "Escape"}, "CANCELLED"},
    {"CheckboxCtrlC", abcd, {"?Delta", "C-c"}, "INTERRUPTED"},
    // A signal from outside ends the dialog at once, as Ctrl-C typed in it does.
    {"RadioSigint", abc, {"?Charlie", "^INT"}, "INTERRUPTED"},
    {"CheckboxSigterm", abcd, {"?Delta", "^TERM"}, "INTERRUPTED"},
    {"TextSighup", {"text", "Name", "Enter a name:"}, {"?Enter a name:", "^HUP"}, "INTERRUPTED"},
    {"TextEditDefault",
     {"text", "Snapshot Name", "Enter snapshot name:", "Snap-1"},
     {"?Snap-1", "BSpace", "=2 b", "?Snap-2 b", "Enter"},
     "ANSWER:Snap-2 b"},
    {"TextEmpty", {"text", "Name", "Enter a name:"}, {"?Enter a name:", "Enter"}, "ANSWER:"},
    {"TextEscape",
     {"text", "Name", "Enter a name:", "x"},
     {"?Enter a name:", "Escape"},
     "CANCELLED"},
    {"TextMasked",
     {"masked", "Password", "Enter password:"},
     {"?Enter password:", "=s3cr#t", "?******_", "!s3cr#t", "Enter"},
     "ANSWER:s3cr#t"},
    {"PromptMasked",
     {"prompt", "Valult root token : "},
     {"?Valult root token :", "=tok en", "!tok en", "Enter"},
     "ANSWER:tok en"},
    {"PromptEmptyLine", {"prompt", "Token: "}, {"?Token:", "Enter"}, "ANSWER:"},
    {"PromptCtrlC", {"prompt", "Token: "}, {"?Token:", "=abc", "C-c"}, "INTERRUPTED"},
    {"PromptEndOfInput",
     {"prompt", "Token: "},
     {},
     "FAILURE:End of input at the prompt",
     "/dev/null"},
    {"LongListScrolls", long_list(60),
     repeat("Down", 39, {"?Entry 40", "!Entry 60", "?Cancel", "Enter"}, "?Entry 01"), "ANSWER:v40"},
    {"LongListFitsSmallTerminal",
     long_list(60),
     repeat("Down", 39, {"?Entry 40", "?Cancel", "Enter"}, "?Entry 01"),
     "ANSWER:v40",
     {},
     50,
     14},
    {"LabelsShownAsGiven",
     {"radio", "<blue>Title</blue>", "Text {} <b>", "x", "<red>Zürich ✓ 東京</red> & {}", "y",
      "plain"},
     {"?<red>Zürich ✓ 東京</red> & {}", "?<blue>Title</blue>", "?Text {} <b>", "Enter"},
     "ANSWER:x"},
    // A tab would break the row's frame, a bidi control reverse the name.
    {"HostileTextShownEscaped",
     {"radio", "Pick\tone", "Choose:", "x", "tab\there", "y", "rtl\u202eeman\u202c!"},
     {"?tab\\x09here", "?rtl\\u202eeman\\u202c!", "?Pick\\x09one", "Enter"},
     "ANSWER:x"},
    {"NoTerminal",
     abc,
     {},
     "FAILURE:Cannot show a dialog: standard input is not a terminal",
     "/dev/null"},
    {"UnknownTerminalType",
     abc,
     {},
     "FAILURE:Cannot show a dialog: unknown terminal type 'bogus-term' (TERM)",
     {},
     100,
     30,
     {{"TERM", "bogus-term"}}},
};

class NewtDialog : public testing::TestWithParam<Case> {};

TEST_P(NewtDialog, AnswersAsDriven) {
  const Case& c = GetParam();
  tmux::Options options;
  options.argv = {DIALOG_PROBE};
  options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
  options.width = c.width;
  options.height = c.height;
  options.stdin_file = c.stdin_file;
  options.env = c.env;
  tmux::Session session(options);

  for (const auto& step : c.steps) {
    if (step[0] == '=') {
      session.type(step.substr(1));
    } else if (step[0] == '?') {
      session.wait_for(step.substr(1));
    } else if (step[0] == '^') {
      const std::map<std::string, int> signals = {
          {"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
      ASSERT_EQ(kill(session.command_pid(), signals.at(step.substr(1))), 0);
    } else if (step[0] == '!' && step.size() > 1) {
      EXPECT_EQ(session.screen().find(step.substr(1)), std::string::npos)
          << step.substr(1) << " is shown:\n"
          << session.screen();
    } else {
      session.key(step);
    }
  }
  std::string screen = session.wait_for("PROBE DONE");
  // The screen is restored: what was printed before the dialog is still there.
  std::size_t start = screen.find("PROBE START\n");
  std::size_t answer = screen.find("\n" + c.expected + "\nPROBE DONE");
  EXPECT_TRUE(start != std::string::npos && answer != std::string::npos && start < answer)
      << "expected " << c.expected << " after PROBE START; the screen:\n"
      << screen;
  EXPECT_EQ(session.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Probe, NewtDialog, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
