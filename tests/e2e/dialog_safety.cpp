// What a person types at the real binary's dialogs never turns a "no" into a "yes", and a
// picker whose filter matches nothing ends as any other answer does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_bed.h"

namespace {

const nlohmann::json kSafetyInventory = nlohmann::json::parse(R"json({
  "username": "administrator@vsphere.local", "password": "Safe-Pa55",
  "hosts": [{"name": "esx-01.lab.local"}, {"name": "esx-02.lab.local"}],
  "vms": [
    {"name": "keep-01", "power_state": "poweredOn", "host": "esx-01.lab.local"},
    {"name": "keep-02", "power_state": "poweredOff", "host": "esx-02.lab.local"}
  ]
})json");

class DialogSafety : public testing::Test {
 protected:
  static void SetUpTestSuite() { bed_ = std::make_unique<e2e::Bed>(kSafetyInventory); }
  static void TearDownTestSuite() { bed_.reset(); }
  static std::vector<std::string> vm_names() {
    const nlohmann::json dump = bed_->vcsim.inventory();
    std::vector<std::string> names;
    for (const auto& vm : dump["vms"]) names.push_back(vm["name"]);
    return names;
  }
  static inline std::unique_ptr<e2e::Bed> bed_;
};

// "no" and Enter in the delete confirmation cancels: the VM is still there and running.
TEST_F(DialogSafety, NoAndEnterInADeleteConfirmationKeepsTheVm) {
  auto session = bed_->run({"-a", "vm_destroy", "--once"});
  tmux::Session& s = *session;
  s.wait_for("Choose VM(s) to manage:");
  e2e::tick_and_confirm(s, {"keep-01", "keep-02"}, {"keep-01"});
  e2e::wait_for_words(s, "Delete 1 VM(s)?");
  s.wait_for("No, cancel");
  s.type("no");
  s.key("Enter");
  EXPECT_EQ(s.wait_exit(), 0);
  const std::string screen = s.screen();
  EXPECT_TRUE(e2e::shows_block(screen, {"Selected VMs: keep-01", "VM delete cancelled"}));
  EXPECT_EQ(screen.find("Powering off"), std::string::npos) << screen;
  EXPECT_EQ(vm_names(), (std::vector<std::string>{"keep-01", "keep-02"}));
  EXPECT_EQ(bed_->vcsim.inventory()["vms"][0]["power_state"], "poweredOn");
}

// The letter of the last entry and Enter in the menu quits.
TEST_F(DialogSafety, QAndEnterInTheMenuQuits) {
  auto session = bed_->run({});
  tmux::Session& s = *session;
  s.wait_for("Choose an operation to perform:");
  s.type("q");
  s.key("Enter");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_TRUE(
      e2e::shows_block(s.screen(), {"Selected operation: quit", "Disconnected from vCenter"}));
}

// A filter that matches nothing, then Enter: nothing picked, the session logged out and the
// terminal as it was (normal screen, cursor shown).
TEST_F(DialogSafety, EnterOnAnEmptyFilteredPickerEndsNormally) {
  const int logouts = bed_->vcsim.calls("Logout");
  auto session = bed_->run({"-a", "host_restart", "--once"});
  tmux::Session& s = *session;
  s.wait_for("[ ] esx-02.lab.local");
  s.type("z");
  s.wait_for("Filter: z  (0 of 2)");
  s.key("Enter");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(s.pane("#{alternate_on}"), "0");
  EXPECT_EQ(s.pane("#{cursor_flag}"), "1");
  EXPECT_TRUE(e2e::shows_block(
      s.screen(), {"No hosts selected", "========================", "Disconnected from vCenter"}));
  EXPECT_EQ(bed_->vcsim.calls("Logout"), logouts + 1);
}

}  // namespace

namespace {

// The snapshot report's clean-up: a filter typed and widened again, a tick, then "no" and
// Enter at the confirmation deletes nothing; Escape at the list deletes nothing either.
TEST(ReportCleanUpSafety, NoOrEscapeDeletesNothing) {
  e2e::Bed bed(nlohmann::json::parse(R"json({
    "username": "administrator@vsphere.local", "password": "Clean-Pa55",
    "hosts": [{"name": "esx-01.lab.local"}],
    "vms": [{"name": "old-01", "snapshots": [{"name": "ancient", "age_hours": 500,
                                               "children": []}]}]
  })json"));
  {
    auto session = bed.run({"-a", "snapshot_report", "--once"});
    tmux::Session& s = *session;
    s.wait_for("Choose snapshot(s) to delete:");
    s.type("zz");
    s.wait_for("(0 of 1)");
    s.keys({"BSpace", "BSpace"});
    s.wait_gone("(0 of 1)");
    s.key("Space");
    s.wait_for("[*]");
    s.key("Enter");
    e2e::wait_for_words(s, "Delete 1 snapshot(s)");
    s.wait_for("No, cancel");
    s.type("no");
    s.key("Enter");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_NE(s.screen().find("Snapshot deletion cancelled"), std::string::npos) << s.screen();
  }
  {
    auto session = bed.run({"-a", "snapshot_report", "--once"});
    tmux::Session& s = *session;
    s.wait_for("Choose snapshot(s) to delete:");
    s.key("Space");
    s.wait_for("[*]");
    s.key("Escape");
    EXPECT_EQ(s.wait_exit(), 0);
  }
  EXPECT_EQ(bed.vcsim.calls("RemoveSnapshot_Task"), 0);
  EXPECT_EQ(bed.vcsim.inventory()["vms"][0]["snapshots"].size(), 1U);
}

}  // namespace
