/*
 * Runs app::parse_options on whole argument vectors, program name first, and checks which of two
 * results comes back. An accepted line yields app::Args, whose fields are compared one by one;
 * help, version and errors yield app::OptionsExit with a status and the text for each output
 * stream. Two tables cover these outcomes, and further tests cover repeated options and state left
 * between parses. The last tests pin the printed usage and help, which the error cases also use as
 * their expected text.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The switches default to false, so a row stops at the last one it sets: {"vcsm", "-La=quit"} has
// to spell out three false values to reach launcher. An action of nullopt means that the option
// was not given, while "" means that it was given an empty value.
struct ArgsCase {
  std::vector<std::string> argv;
  std::optional<std::string> action;
  bool confirm = false;
  bool once = false;
  bool print_command = false;
  bool launcher = false;
};

// One '=' after the option is dropped in the short form too: -a=quit gives "quit" and -a= gives
// "", while --action==quit keeps the second sign and gives "=quit". Short options can be bundled,
// so -La=quit sets the launcher switch and the action.
TEST(Options, AcceptedCommandLines) {
  const std::vector<ArgsCase> cases = {
      {{"vcsm"}, std::nullopt},
      {{"vcsm", "--action=list"}, "list"},
      {{"vcsm", "--action", "list"}, "list"},
      {{"vcsm", "-a", "quit"}, "quit"},
      {{"vcsm", "-aquit"}, "quit"},
      {{"vcsm", "-a=quit"}, "quit"},
      {{"vcsm", "-La=quit"}, "quit", false, false, false, true},
      {{"vcsm", "-a="}, ""},
      {{"vcsm", "--action==quit"}, "=quit"},  // only the first '=' separates
      {{"vcsm", "--action="}, ""},
      {{"vcsm", "--action", ""}, ""},
      {{"vcsm", "--act", "list"}, "list"},                      // unique prefix
      {{"vcsm", "-a", "list", "--action=restore"}, "restore"},  // the last one counts
      {{"vcsm", "--confirm", "--once", "--print-command", "-L"},
       std::nullopt,
       true,
       true,
       true,
       true},
      {{"vcsm", "--print", "--conf", "--launcher"}, std::nullopt, true, false, true, true},
      {{
           "vcsm",
           "--once",
           "--",
       },
       std::nullopt,
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.argv));
    const auto outcome = app::parse_options(c.argv);
    // Stops the test on the wrong alternative, since std::get would throw on it.
    ASSERT_TRUE(std::holds_alternative<app::Args>(outcome));
    const auto& args = std::get<app::Args>(outcome);
    EXPECT_EQ(args.action, c.action);
    // --confirm is stored as the approval for DNS changes; --yes fills an answer of its own.
    EXPECT_EQ(args.answers.approve_dns, c.confirm);
    EXPECT_EQ(args.once, c.once);
    EXPECT_EQ(args.print_command, c.print_command);
    EXPECT_EQ(args.launcher, c.launcher);
  }
}

// Status 0 goes with help and 2 with an error in the command line. The text is a fragment, so a
// row may quote only the telling part of a message.
struct ExitCase {
  std::vector<std::string> argv;
  int status;
  std::string err_contains;  // empty: help on standard output, nothing on standard error
};

// Words that are not understood are collected into one message, as in "list restore", and from the
// bundle -xL only -x is named because L is known. Errors name the full option even when it was
// abbreviated: --launch=1 is reported as -L/--launcher. The --parallel rows 0 and 33 lie just
// outside the accepted range of 1 to 32.
TEST(Options, HelpAndCommandLineErrorsEndTheProcess) {
  const std::vector<ExitCase> cases = {
      {{"vcsm", "-h"}, 0, ""},
      {{"vcsm", "--help"}, 0, ""},
      {{"vcsm", "--he"}, 0, ""},
      {{"vcsm", "-a", "list", "--help", "--bogus"}, 0, ""},  // help stops the parse
      {{"vcsm", "--bogus"}, 2, "unrecognized arguments: --bogus"},
      {{"vcsm", "-x"}, 2, "unrecognized arguments: -x"},
      {{"vcsm", "list"}, 2, "unrecognized arguments: list"},
      {{"vcsm", "--once", "list", "restore"}, 2, "unrecognized arguments: list restore"},
      {{"vcsm", "--", "list"}, 2, "unrecognized arguments: list"},
      {{"vcsm", "--action"}, 2, "argument -a/--action: expected one argument"},
      {{"vcsm", "-a"}, 2, "argument -a/--action: expected one argument"},
      // A word that is an option is never taken as the value.
      {{"vcsm", "-a", "--once"}, 2, "argument -a/--action: expected one argument"},
      {{"vcsm", "--action", "--once"}, 2, "argument -a/--action: expected one argument"},
      {{"vcsm", "--once", "-a"}, 2, "argument -a/--action: expected one argument"},
      {{"vcsm", "-a", "-L"}, 2, "argument -a/--action: expected one argument"},
      {{"vcsm", "--once=yes"}, 2, "argument --once: ignored explicit argument in '--once=yes'"},
      {{"vcsm", "--launch=1"}, 2, "argument -L/--launcher: ignored explicit argument"},
      {{"vcsm", "--once", "-xL"}, 2, "unrecognized arguments: -x"},
      // What the user typed is shown escaped: it may hold terminal controls.
      {{"vcsm", "--\x1b[31mbad"}, 2, "unrecognized arguments: --\\x1b[31mbad"},
      {{"vcsm", "stray\aword"}, 2, "unrecognized arguments: stray\\x07word"},
      {{"vcsm", "--once=\x1b]0;x\a"}, 2, "ignored explicit argument in '--once=\\x1b]0;x\\x07'"},
      {{"vcsm", "-\x9b"}, 2, "unrecognized arguments: -\\x9b"},
      // The answers and scripting switches: one pass of a known operation they apply to.
      {{"vcsm", "--yes"}, 2, "the options given need --action"},
      {{"vcsm", "--vm", "web", "-a", "quit"}, 2, "--action=quit does nothing"},
      {{"vcsm", "--dry-run", "-a", "quit"}, 2, "--action=quit does nothing"},
      {{"vcsm", "--yes", "-a", "reboot"}, 2, "unknown action 'reboot'"},
      {{"vcsm", "--snapshot", "s", "-a", "create"},
       2,
       "--snapshot does not apply to --action=create"},
      {{"vcsm", "--name", "n", "-a", "delete"}, 2, "--name does not apply to --action=delete"},
      {{"vcsm", "--host", "h", "-a", "vm_start"}, 2, "--host does not apply to --action=vm_start"},
      {{"vcsm", "--vm", "", "-a", "vm_start"}, 2, "argument --vm: empty pattern"},
      {{"vcsm", "--parallel", "0"}, 2, "argument --parallel: expected a whole number from 1 to 32"},
      {{"vcsm", "--parallel", "33"}, 2, "from 1 to 32"},
      {{"vcsm", "--parallel", "x"}, 2, "from 1 to 32"},
      {{"vcsm", "--max-age", "3 days"}, 2, "argument --max-age: expected a duration"},
      {{"vcsm", "--older-than", "0h", "-a", "snapshot_report"}, 2, "argument --older-than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.argv));
    const auto outcome = app::parse_options(c.argv);
    ASSERT_TRUE(std::holds_alternative<app::OptionsExit>(outcome));
    const auto& exit = std::get<app::OptionsExit>(outcome);
    EXPECT_EQ(exit.status, c.status);
    if (c.status == 0) {
      // Equality with the full help shows that arguments around the help option, such as --bogus
      // after it, add nothing to the output.
      EXPECT_EQ(exit.out, app::help_text("vcsm"));
      EXPECT_EQ(exit.err, "");
    } else {
      EXPECT_EQ(exit.out, "");
      // An error starts with the usage line, and the message itself comes after it.
      EXPECT_TRUE(exit.err.starts_with(app::usage_line("vcsm"))) << exit.err;
      EXPECT_NE(exit.err.find(c.err_contains), std::string::npos) << exit.err;
      // Apart from newlines, no control byte may be printed: nothing below 0x20, no DEL (0x7f),
      // and no 0x9b, the one-byte form of ESC [. The parameter has to be unsigned: where char is
      // signed, 0x9b would be a negative number and would never equal 0x9b.
      EXPECT_FALSE(std::any_of(exit.err.begin(), exit.err.end(), [](unsigned char b) {
        return (b < 0x20 && b != '\n') || b == 0x7f || b == 0x9b;
      })) << exit.err;
    }
  }
}

TEST(Options, VersionAndAnswersAreTaken) {
  const auto version = app::parse_options({"vcsm", "--version"});
  ASSERT_TRUE(std::holds_alternative<app::OptionsExit>(version));
  EXPECT_EQ(std::get<app::OptionsExit>(version).out, "vcsm 0.1.3\n");
  EXPECT_EQ(std::get<app::OptionsExit>(version).status, 0);

  const auto outcome =
      app::parse_options({"vcsm", "-a", "create", "--vm", "web-*", "--vm", "db-01", "--name",
                          "pre patch", "--memory", "--yes", "--parallel", "8", "--print"});
  ASSERT_TRUE(std::holds_alternative<app::Args>(outcome));
  const auto& args = std::get<app::Args>(outcome);
  // Repeated --vm options add up in the order given, whereas a repeated --action keeps only its
  // last value.
  EXPECT_EQ(args.answers.vms, (std::vector<std::string>{"web-*", "db-01"}));
  EXPECT_EQ(args.answers.name, "pre patch");
  EXPECT_TRUE(args.answers.memory && args.answers.yes && args.scripted() && args.unattended());
  EXPECT_EQ(args.parallel, 8);
  EXPECT_TRUE(args.print_command);  // "--print" still abbreviates --print-command
  // The abbreviation may switch on only one of the two print settings.
  EXPECT_FALSE(args.print_script);
}

TEST(Options, ParsingTwiceStartsAfresh) {
  // getopt keeps state in globals: an error in one parse must not leak into the next.
  (void)app::parse_options({"vcsm", "-L", "--bogus"});
  const auto outcome = app::parse_options({"vcsm", "-a", "list"});
  ASSERT_TRUE(std::holds_alternative<app::Args>(outcome));
  EXPECT_EQ(std::get<app::Args>(outcome).action, "list");
  // The failed parse had already read -L, so a launcher switch left over from it would show up
  // here.
  EXPECT_FALSE(std::get<app::Args>(outcome).launcher);
}

// Usage, help and error names come from one table: their exact form is pinned here.
TEST(Options, UsageAndHelpAsPrinted) {
  // The usage line lists only the older options; newer ones such as --vm and --version appear in
  // the help alone.
  EXPECT_EQ(app::usage_line("vcsm"),
            "usage: vcsm [-h] [-a ACTION] [--confirm] [--once] [--print-command] [-L]\n");
  // The options of old first, then the newer ones.
  const std::string help = app::help_text("vcsm");
  // Matching two adjacent lines as one string pins the place where the older options end and the
  // newer ones begin.
  EXPECT_NE(help.find("  -L, --launcher        Executed by launcher\n"
                      "  --vm PATTERN          Pick the VMs that match"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("  --version             Show the version and exit\n"), std::string::npos);
  // Compares everything before the first newer option, character by character. If that option were
  // missing, find would return npos, substr would yield the whole help and the comparison would
  // fail.
  EXPECT_EQ(help.substr(0, help.find("  --vm PATTERN")),
            "usage: vcsm [-h] [-a ACTION] [--confirm] [--once] [--print-command] [-L]\n"
            "\n"
            "Velkorin helper - use env vars or pass credentials.\n"
            "\n"
            "options:\n"
            "  -h, --help            show this help message and exit\n"
            "  -a ACTION, --action ACTION\n"
            "                        Action to perform\n"
            "  --confirm             Autoapprove\n"
            "  --once                Run one operation, then end\n"
            "  --print-command       Print the command that replays the chosen operations\n"
            "  -L, --launcher        Executed by launcher\n");
}

TEST(Options, HelpListsTheDescriptionAndOptionTexts) {
  const std::string help = app::help_text("vcsm");
  for (const char* text : {"Velkorin helper - use env vars or pass credentials.",
                           "Action to perform", "--confirm             Autoapprove",
                           "Executed by launcher", "-L, --launcher", "--once", "--print-command"}) {
    // Each text is looked up separately, so a failure names the one that is missing.
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

}  // namespace
