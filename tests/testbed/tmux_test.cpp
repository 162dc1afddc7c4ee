/*
 * Runs short shell scripts in tmux sessions and checks what the driver reads back from them. A
 * session starts from its Options, and can then be read as the visible screen, the normal screen
 * beneath a full-screen dialog, or the transcript that keeps scrolled-off lines. The waiting calls
 * return the text they found, or throw a Timeout that quotes the screen.
 */
#include "support/tmux.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(TmuxDriver, RunsTheCommandWithItsOwnEnvironmentAndDirectory) {
  // Set in the test process so that LEAK=none proves the session does not inherit it:
  // ${VCSM_LEAK_CHECK-none} gives "none" only when the variable is unset.
  setenv("VCSM_LEAK_CHECK", "from the test process", 1);
  tmux::Options options;
  options.argv = {"/bin/sh", "-c",
                  "pwd; echo \"V=$V\"; echo \"LEAK=${VCSM_LEAK_CHECK-none}\"; seq 1 30; exit 7"};
  // Spaces, quotes and a dollar sign would be changed if a shell expanded the value on its way to
  // the program.
  options.env = {{"V", "a 'quoted' $value"}};
  options.cwd = "/tmp";
  // The script prints 33 lines, three of its own and the numbers 1 to 30, so its first lines must
  // scroll off a screen of ten rows.
  options.height = 10;
  tmux::Session session(options);

  EXPECT_EQ(session.wait_exit(), 7);
  std::string transcript = session.transcript();
  EXPECT_NE(transcript.find("/tmp\nV=a 'quoted' $value\nLEAK=none\n1\n2\n"), std::string::npos)
      << transcript;
  // What scrolled off is only in the transcript.
  std::string screen = session.screen();
  EXPECT_EQ(screen.find("LEAK="), std::string::npos) << screen;
  EXPECT_NE(screen.find("30\n"), std::string::npos) << screen;
  unsetenv("VCSM_LEAK_CHECK");
}

TEST(TmuxDriver, WaitingRunsOutWithTheScreenShown) {
  tmux::Options options;
  options.argv = {"/bin/sh", "-c", "echo shown; sleep 30"};
  tmux::Session session(options);
  session.wait_for("shown");
  try {
    session.wait_for("never", std::chrono::milliseconds(200));
    FAIL() << "no time-out";
  } catch (const tmux::Timeout& timeout) {
    EXPECT_NE(std::string(timeout.what()).find("the screen:\nshown\n"), std::string::npos)
        << timeout.what();
  }
  // The script is still in its sleep, so there is no exit status yet; a wait that runs out does
  // not end the program.
  EXPECT_EQ(session.exit_status(), std::nullopt);
}

// What a program printed stays readable while a full-screen dialog covers it, as newt's
// dialogs do on the alternate screen.
TEST(TmuxDriver, NormalScreenIsReadUnderTheAlternateOne) {
  tmux::Options options;
  // The escape sequences switch to the alternate screen and move the cursor to the top left before
  // "dialog" is written. The final sleep keeps that screen up while the checks run.
  options.argv = {"/bin/sh", "-c",
                  "echo printed; sleep 0.3; printf '\\033[?1049h\\033[Hdialog'; sleep 30"};
  tmux::Session session(options);
  session.wait_for_output("printed");
  const std::string dialog = session.wait_for("dialog");
  EXPECT_EQ(dialog.find("printed"), std::string::npos) << dialog;
  const std::string normal = session.normal_screen();
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(normal.rfind("printed\n", 0), 0u) << normal;
  EXPECT_EQ(normal.find("dialog"), std::string::npos) << normal;
  EXPECT_EQ(session.wait_for_output("printed", std::chrono::milliseconds(200)), normal);
}

}  // namespace
