// Ctrl-C (or Ctrl-\) while vcsm waits for a vCenter task, of a VM or of a host: the
// session is closed, the run ends quietly, and no object after the one in hand is touched.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_bed.h"

namespace {

const nlohmann::json kInterruptInventory = nlohmann::json::parse(R"json({
  "username": "administrator@vsphere.local", "password": "Intr-Pa55",
  "hosts": [{"name": "esx-01.lab.local"}],
  "vms": [
    {"name": "app-01", "power_state": "poweredOn"},
    {"name": "app-02", "power_state": "poweredOn"}
  ]
})json");

struct TaskKind {
  const char* name;
  const char* action;
  const char* picker;
  std::vector<std::string> entries;  // ticked, all of them
  const char* question;
  const char* started;  // shown once the task is under way; null: nothing
  const char* method;   // the task's
  std::vector<std::string> last_lines;
  const char* completed;    // never shown
  const char* key = "C-c";  // Ctrl-C; Ctrl-\ (SIGQUIT) ends the run alike
};

void PrintTo(const TaskKind& kind, std::ostream* os) { *os << kind.name; }

const std::vector<TaskKind> kinds = [] {
  std::vector<TaskKind> all = {
      {"VmTask",
       "vm_poweroff",
       "Choose VM(s) to manage:",
       {"app-01", "app-02"},
       "Power off 2 VM(s)?",
       "Powering off VM: app-01",
       "PowerOffVM_Task",
       {"Powering off 2 VM(s)...", "Powering off VM: app-01", "Disconnected from vCenter",
        "Operation cancelled by user"},
       "Powering off VM completed"},
      {"HostTask",
       "host_restart",
       "Choose host(s) to manage:",
       {"esx-01.lab.local"},
       "Restart 1 host(s)?",
       nullptr,
       "RebootHost_Task",
       {"Disconnected from vCenter", "Operation cancelled by user"},
       "Restarting host completed"},
  };
  // Ctrl-\ raises SIGQUIT, which ends the wait as Ctrl-C does.
  TaskKind quit = all.front();
  quit.name = "VmTaskCtrlBackslash";
  quit.key = "C-\\";
  all.push_back(quit);
  return all;
}();

class CtrlCDuringATaskWait : public testing::TestWithParam<TaskKind> {};

TEST_P(CtrlCDuringATaskWait, DisconnectsAndEndsTheRun) {
  const TaskKind& kind = GetParam();
  e2e::Bed bed(kInterruptInventory);
  // Far longer than the test waits for the run to end: only the interrupt can end it.
  bed.vcsim.set_task_delay_ms(60000);
  auto session = bed.run({"--action", kind.action});
  tmux::Session& s = *session;

  s.wait_for(kind.picker);
  e2e::tick_and_confirm(s, kind.entries, kind.entries);
  e2e::wait_for_words(s, kind.question);
  s.key("Enter");
  if (kind.started) s.wait_for(kind.started);
  // The first task has started and reads as running: vcsm now waits for it.
  e2e::poll_until([&] { return bed.vcsim.calls(kind.method) == 1; }, "the task to start", s);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  s.key(kind.key);

  EXPECT_EQ(s.wait_exit(std::chrono::seconds(60)), 0);
  const std::string screen = s.screen();
  auto shown = e2e::shown_lines(screen);
  // The terminal itself echoes the key as "^C" or "^\" where the cursor stood.
  for (auto& line : shown) {
    if (line.starts_with("^C") || line.starts_with("^\\")) line.erase(0, 2);
  }
  ASSERT_GE(shown.size(), kind.last_lines.size());
  EXPECT_EQ(std::vector<std::string>(
                shown.end() - static_cast<std::ptrdiff_t>(kind.last_lines.size()), shown.end()),
            kind.last_lines)
      << screen;
  EXPECT_EQ(screen.find(kind.completed), std::string::npos) << screen;
  // No later object was touched, and the session was logged out.
  EXPECT_EQ(bed.vcsim.calls(kind.method), 1);
  EXPECT_GE(bed.vcsim.calls("Logout"), 1);
  EXPECT_TRUE(bed.shows_no_secret(screen));
}

INSTANTIATE_TEST_SUITE_P(Operations, CtrlCDuringATaskWait, testing::ValuesIn(kinds),
                         [](const testing::TestParamInfo<TaskKind>& info) {
                           return info.param.name;
                         });

}  // namespace
