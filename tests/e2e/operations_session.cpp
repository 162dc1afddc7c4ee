// A session that vCenter ends while the tool waits at the menu (an idle time-out, a
// restart): the next operation opens a new one, and quitting closes it as usual.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_bed.h"

namespace {

// The test drives the tool in a tmux session against a simulated vCenter and ends its login twice,
// each time with the menu on screen. After the first cut an operation must still succeed; after
// the second, quit must still exit with status 0. The screen is read once, after the exit, and the
// simulator then confirms that the VM was really started.
const nlohmann::json kSessionInventory = nlohmann::json::parse(R"json({
  "username": "administrator@vsphere.local", "password": "Idle-Pa55",
  "hosts": [{"name": "esx-01.lab.local"}],
  "vms": [{"name": "app-01"}, {"name": "app-02"}]
})json");

TEST(Operations, ASessionEndedAtTheMenuIsOpenedAgainAndClosedAtQuit) {
  e2e::Bed bed(kSessionInventory);
  auto session = bed.run({});
  tmux::Session& s = *session;

  s.wait_for("Select Operation - Version");
  // Exactly one ended session shows that the tool was logged in here, so the operation below
  // really has to log in again.
  ASSERT_EQ(bed.vcsim.terminate_other_sessions(), 1);
  e2e::choose_operation(s, "vm_start");
  s.wait_for("Choose VM(s) to manage:");
  e2e::tick_and_confirm(s, {"app-01", "app-02"}, {"app-01"});
  e2e::wait_for_words(s, "Start 1 VM(s)?");
  s.key("Enter");

  s.wait_for("Select Operation - Version");
  ASSERT_EQ(bed.vcsim.terminate_other_sessions(), 1);
  e2e::choose_operation(s, "quit");
  EXPECT_EQ(s.wait_exit(), 0);
  const std::string screen = s.screen();

  const std::string renewed = "The vCenter session had expired and was opened again";
  EXPECT_TRUE(e2e::shows_block(screen, {"Selected operation: vm_start", "=== Start VM ===", renewed,
                                        "Selected VMs: app-01"}));
  // Equal first and last positions mean a single notice, so the second cut, just before quit, must
  // not have printed another.
  EXPECT_EQ(screen.find(renewed), screen.rfind(renewed)) << screen;  // once
  EXPECT_TRUE(e2e::shows_block(
      screen, {"Starting VM completed successfully", "VM 'app-01' started successfully"}));
  EXPECT_TRUE(e2e::shows_block(screen, {"Selected operation: quit", "Disconnected from vCenter"}));
  EXPECT_EQ(screen.find("Error"), std::string::npos) << screen;
  EXPECT_EQ(bed.vcsim.inventory()["vms"][0]["power_state"], "poweredOn");
}

}  // namespace
