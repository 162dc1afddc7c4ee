// Snapshots through the menu and the real dialogs: create on two VMs, list one, restore
// both, delete; what the user sees and what the simulator holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_bed.h"
#include "support/patterns.h"

namespace {

// One snapshot goes through its whole life in a single run of the tool: created on two VMs,
// listed, restored, deleted. The steps build on one another, since the list, the restore and the
// delete each need what the create left behind. The simulator's inventory is read after the create
// and again after quit. The printed text is checked at the end, in one screen that holds the
// output of all the passes.
const nlohmann::json kSnapshotInventory = nlohmann::json::parse(R"json({
  "username": "administrator@vsphere.local", "password": "Snap-Pa55",
  "hosts": [{"name": "esx-01.lab.local"}],
  "vms": [
    {"name": "app-02", "power_state": "poweredOn",
     "snapshots": [{"name": "old", "description": "Clean install"}]},
    {"name": "app-01", "power_state": "poweredOn"},
    {"name": "db-01", "power_state": "poweredOff"}
  ]
})json");

// The VM picker offers the names sorted.
const std::vector<std::string> vm_entries = {"app-01", "app-02", "db-01"};

// Returns a pointer into the given dump, so the dump must be a named value that outlives it. The
// result is null when no VM has the name.
const nlohmann::json* find_vm(const nlohmann::json& dump, const std::string& name) {
  for (const auto& vm : dump["vms"]) {
    if (vm["name"] == name) return &vm;
  }
  return nullptr;
}

// The closing lines of a batch over two VMs that both succeeded; the total is fixed text, so other
// counts or a failure need their own lines.
std::vector<std::string> summary(const std::string& first, const std::string& second) {
  return {"=== Operation Results ===", "  " + first + ": ✓ SUCCESS", "  " + second + ": ✓ SUCCESS",
          "Total: 2 succeeded, 0 failed", "========================"};
}

TEST(Operations, SnapshotsCreatedListedRestoredAndDeletedOnTwoVms) {
  e2e::Bed bed(kSnapshotInventory);
  auto session = bed.run({});
  tmux::Session& s = *session;

  // Create, with every answer typed.
  e2e::choose_operation(s, "create");
  s.wait_for("Choose VM(s) to manage:");
  e2e::tick_and_confirm(s, vm_entries, {"app-01", "app-02"});
  const std::string name_dialog = s.wait_for("Enter snapshot name:");
  // The proposed name differs from run to run, so only its shape is checked: eight digits, a dash,
  // six digits.
  EXPECT_TRUE(testbed::contains_match(name_dialog, R"(Snapshot-\d{8}-\d{6})"))
      << "no default name:\n"
      << name_dialog;
  // The default name has 9 + 8 + 1 + 6 = 24 characters, so 30 backspaces empty the field with some
  // to spare. The wait that follows keeps the new name from being typed behind a remainder of the
  // old one.
  for (int i = 0; i < 30; ++i) s.key("BSpace");
  s.wait_gone("Snapshot-");
  s.type("before-patch");
  // Enter is sent only after the typed text shows, so the dialog cannot be confirmed with half a
  // name.
  s.wait_for("before-patch");
  s.key("Enter");
  s.wait_for("Enter snapshot description (optional):");
  s.type("Kernel 6.1 update");
  s.wait_for("Kernel 6.1 update");
  s.key("Enter");
  s.wait_for("Snapshot Options");
  e2e::tick_and_confirm(s, {"Include memory", "Quiesce filesystem"}, {"Include memory"});
  e2e::wait_for_words(s, "Create snapshot 'before-patch' for 2 VM(s)?");
  s.wait_for("Yes, create now");
  s.key("Enter");

  // The menu comes back when the create is over; an inventory read earlier could miss the second
  // VM's snapshot.
  s.wait_for("Select Operation - Version");
  const nlohmann::json created = bed.vcsim.inventory();
  // The list holds character pointers. Declaring the variable as std::string makes the comparison
  // with "app-01" below compare text, not addresses.
  for (const std::string vm : {"app-01", "app-02"}) {
    SCOPED_TRACE(vm);
    const auto* dump = find_vm(created, vm);
    ASSERT_NE(dump, nullptr);
    const auto& roots = (*dump)["snapshots"];
    // app-01 had no snapshots, so the new one is a root. app-02 already had 'old', so the new one
    // hangs below it. at() throws on an empty list, which fails the test instead of reading past
    // the end.
    const auto& made = vm == "app-01" ? roots.at(0) : roots.at(0)["children"].at(0);
    EXPECT_EQ(made["name"], "before-patch");
    EXPECT_EQ(made["description"], "Kernel 6.1 update");
    EXPECT_EQ(made["memory"], true);
    EXPECT_EQ((*dump)["current_snapshot"], "before-patch");
  }
  // db-01 was offered in the picker but not ticked, so it must have stayed without snapshots.
  EXPECT_TRUE(find_vm(created, "db-01")->at("snapshots").empty());

  // List the VM whose tree now has two levels.
  e2e::choose_operation(s, "list");
  s.wait_for("Choose a VM to manage:");
  // One step down from app-01, the first of the sorted names, reaches app-02.
  s.key("Down");
  s.key("Enter");

  // Restore both to the new snapshot, the one they have in common.
  const int reverts_before = bed.vcsim.calls("RevertToSnapshot_Task");
  e2e::choose_operation(s, "restore");
  s.wait_for("Choose VM(s) to manage:");
  e2e::tick_and_confirm(s, vm_entries, {"app-01", "app-02"});
  s.wait_for("Select Snapshot");
  // Enter takes the first entry. 'old' exists on app-02 alone, so before-patch is the one snapshot
  // both VMs share.
  s.key("Enter");
  e2e::wait_for_words(s, "Restore 2 VM(s) to snapshot 'before-patch'?");
  s.key("Enter");
  s.wait_for("Select Operation - Version");
  // One revert task per VM. The count is compared with its earlier value, so the check does not
  // depend on what the simulator counted before.
  EXPECT_EQ(bed.vcsim.calls("RevertToSnapshot_Task"), reverts_before + 2);

  // Delete it, children kept.
  e2e::choose_operation(s, "delete");
  s.wait_for("Choose VM(s) to manage:");
  e2e::tick_and_confirm(s, vm_entries, {"app-01", "app-02"});
  s.wait_for("Select Snapshot");
  s.key("Enter");
  s.wait_for("Delete child snapshots as well?");
  s.key("Down");
  s.key("Enter");
  e2e::wait_for_words(s, "Delete snapshot 'before-patch' from 2 VM(s)?");
  s.key("Enter");

  e2e::choose_operation(s, "quit");
  EXPECT_EQ(s.wait_exit(), 0);
  const std::string screen = s.screen();

  std::vector<std::string> create = {
      "Selected operation: create",
      "=== Create Snapshot ===",
      "Selected VMs: app-01, app-02",
      "Creating snapshot 'before-patch' for 2 VM(s)...",
      "Creating snapshot for VM: app-01",
      "Creating snapshot completed successfully",
      "Snapshot 'before-patch' created successfully for VM 'app-01'",
      "Creating snapshot for VM: app-02",
      "Creating snapshot completed successfully",
      "Snapshot 'before-patch' created successfully for VM 'app-02'"};
  // Kept in a variable because the begin and end passed to insert must belong to the same vector;
  // two calls of summary() would give iterators of two different ones. The restore and the delete
  // end with the same lines and reuse it.
  const auto created_summary = summary("app-01", "app-02");
  create.insert(create.end(), created_summary.begin(), created_summary.end());
  EXPECT_TRUE(e2e::shows_block(screen, create));

  EXPECT_TRUE(e2e::shows_block(screen, {"Selected operation: list", "=== List Snapshots ===",
                                        "Selected VM: app-02", "Snapshots for VM 'app-02':"}));
  // Creation times are matched by shape: date, time, an optional six-digit fraction and a UTC
  // offset. This literal is raw, while the pattern below it is not and needs doubled backslashes.
  const std::string created_at =
      R"(\(Created: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{6})?[+-]\d\d:\d\d\))";
  // The pattern pins the whole listing, from its heading to the closing rule. Each level indents
  // the name by two more blanks: one blank after '1.' for the root, three after '2.' for its
  // child. Only the snapshot taken with memory carries the remark.
  EXPECT_TRUE(testbed::contains_match(screen, "Snapshots for VM 'app-02':\n  1\\. old " +
                                                  created_at +
                                                  "\n  2\\.   before-patch \\(with memory\\) " +
                                                  created_at + "\n========================\n"))
      << screen;

  std::vector<std::string> restore = {"Selected operation: restore",
                                      "=== Restore Snapshot ===",
                                      "Selected VMs: app-01, app-02",
                                      "Found common snapshots: before-patch",
                                      "Selected snapshot: before-patch",
                                      "Restoring 2 VM(s) to snapshot 'before-patch'...",
                                      "Restoring VM: app-01",
                                      "Restoring snapshot completed successfully",
                                      "VM 'app-01' restored to snapshot 'before-patch'",
                                      "Restoring VM: app-02",
                                      "Restoring snapshot completed successfully",
                                      "VM 'app-02' restored to snapshot 'before-patch'"};
  restore.insert(restore.end(), created_summary.begin(), created_summary.end());
  EXPECT_TRUE(e2e::shows_block(screen, restore));

  std::vector<std::string> remove = {
      "Selected operation: delete",
      "=== Delete Snapshot ===",
      "Selected VMs: app-01, app-02",
      "Found common snapshots: before-patch",
      "Selected snapshot: before-patch",
      "Deleting snapshot 'before-patch' from 2 VM(s)...",
      "Deleting snapshot from VM: app-01",
      "Deleting snapshot completed successfully",
      "Snapshot 'before-patch' deleted successfully from VM 'app-01'",
      "Deleting snapshot from VM: app-02",
      "Deleting snapshot completed successfully",
      "Snapshot 'before-patch' deleted successfully from VM 'app-02'"};
  remove.insert(remove.end(), created_summary.begin(), created_summary.end());
  // The quit lines join the same block because quitting is the next thing done after the delete.
  remove.insert(remove.end(), {"Selected operation: quit", "Disconnected from vCenter"});
  EXPECT_TRUE(e2e::shows_block(screen, remove));
  EXPECT_TRUE(bed.shows_no_secret(screen));

  const nlohmann::json deleted = bed.vcsim.inventory();
  EXPECT_TRUE(find_vm(deleted, "app-01")->at("snapshots").empty());
  // With its only snapshot gone, app-01 has no current one: the key must still be there, as at()
  // throws without it, and hold null.
  EXPECT_EQ(find_vm(deleted, "app-01")->at("current_snapshot"), nullptr);
  // A reference into 'deleted', which lives to the end of the test.
  const auto& app02 = *find_vm(deleted, "app-02");
  // Stops the test before the index below could reach into an empty list.
  ASSERT_EQ(app02["snapshots"].size(), 1u);
  EXPECT_EQ(app02["snapshots"][0]["name"], "old");
  EXPECT_TRUE(app02["snapshots"][0]["children"].empty());
  // Deleting the child makes its parent the current snapshot again.
  EXPECT_EQ(app02["current_snapshot"], "old");
}

}  // namespace
