/*
 * Checks how app::exit_status turns the record of a run into a process status, with and without
 * the scripting switches. Each table row builds its record through ended() and names the expected
 * number.
 */
#include "app/run_record.h"

#include <gtest/gtest.h>

namespace {

// Entry i of oks becomes the result of its own VM: {true, false} records vm-0 as succeeded and
// vm-1 as failed. An empty list means that nothing was acted on.
app::RunRecord ended(app::Ending ending, bool started, std::vector<bool> oks = {},
                     bool attention = false) {
  app::RunRecord record;
  record.ending = ending;
  record.started = started;
  for (std::size_t i = 0; i < oks.size(); ++i) {
    record.pass.results.set("vm-" + std::to_string(i), oks[i]);
  }
  record.pass.attention = attention;
  return record;
}

TEST(ExitStatus, TellsHowAScriptedRunEnded) {
  using app::Ending;
  // The same ending can give different numbers: a scripted failure is 3 before the start and 1
  // after it. An interrupt gives 130, the shell's 128 plus signal 2.
  const struct {
    const char* what;
    bool scripted;
    app::RunRecord record;
    int status;
  } cases[] = {
      {"all succeeded", true, ended(Ending::completed, true, {true, true}), 0},
      {"nothing to act on", true, ended(Ending::completed, true), 0},
      {"one failed", true, ended(Ending::completed, true, {true, false}), 1},
      {"report over its limits", true, ended(Ending::completed, true, {}, true), 1},
      {"command-line error", true, ended(Ending::command_line_error, true), 2},
      {"no log-in to vCenter", true, ended(Ending::completed, false), 3},
      {"Vault failed", true, ended(Ending::failed, false), 3},
      {"Pi-hole log-in failed", true, ended(Ending::not_started, true), 3},
      {"failure after the start", true, ended(Ending::failed, true), 1},
      {"interrupt", true, ended(Ending::interrupted, true), 130},
      // Without the scripting switches the statuses stay as they were.
      {"plain run, one failed", false, ended(Ending::completed, true, {false}), 0},
      {"plain run, failure", false, ended(Ending::failed, false), 0},
      {"plain run, interrupt", false, ended(Ending::interrupted, true), 0},
      {"plain run, unanswered question", false, ended(Ending::command_line_error, true), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(app::exit_status(c.scripted, c.record), c.status);
  }
}

}  // namespace
