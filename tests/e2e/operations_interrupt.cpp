// Ctrl-C while vcsm waits for a vCenter task: the session is closed, the run ends quietly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_bed.h"

namespace {

const nlohmann::json inventory = nlohmann::json::parse(R"json({
  "username": "administrator@vsphere.local", "password": "Intr-Pa55",
  "hosts": [{"name": "esx-01.lab.local"}],
  "vms": [
    {"name": "app-01", "power_state": "poweredOn"},
    {"name": "app-02", "power_state": "poweredOn"}
  ]
})json");

int method_count(const e2e::Bed& bed, const std::string& method) {
  return bed.vcsim.stats()["methods"].value(method, 0);
}

TEST(Operations, CtrlCDuringATaskWaitDisconnectsAndEndsTheRun) {
  e2e::Bed bed(inventory);
  // Far longer than the test waits for the run to end: only the interrupt can end it.
  bed.vcsim.set_task_delay_ms(60000);
  auto session = bed.run({"--action", "vm_poweroff"});
  tmux::Session& s = *session;

  s.wait_for("Choose VM(s) to manage:");
  e2e::tick_and_confirm(s, {"app-01", "app-02"}, {"app-01", "app-02"});
  e2e::wait_for_words(s, "Power off 2 VM(s)?");
  s.key("Enter");
  s.wait_for("Powering off VM: app-01");
  e2e::poll_until([&] { return method_count(bed, "PowerOffVM_Task") == 1; },
                  "the power-off task to start", s);
  s.key("C-c");

  EXPECT_EQ(s.wait_exit(std::chrono::seconds(60)), 0);
  auto shown = e2e::shown_lines(s.screen());
  // The terminal itself echoes the key as "^C" where the cursor stood.
  for (auto& line : shown) {
    if (line.starts_with("^C")) line.erase(0, 2);
  }
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(shown.end() - 4, shown.end()),
            (std::vector<std::string>{"Powering off 2 VM(s)...", "Powering off VM: app-01",
                                      "Disconnected from vCenter", "Operation cancelled by user"}))
      << s.screen();
  // The second VM was never touched, and the session was logged out.
  EXPECT_EQ(method_count(bed, "PowerOffVM_Task"), 1);
  EXPECT_GE(method_count(bed, "Logout"), 1);
  EXPECT_TRUE(bed.shows_no_secret(s.screen()));
}

}  // namespace
