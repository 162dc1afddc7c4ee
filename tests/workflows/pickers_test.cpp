// The pickers as the workflows see them: nothing in vCenter, nothing picked, a
// cancelled radio list, and the snapshot picker's fallback to the first VM.
#include "workflows/pickers.h"

#include <gtest/gtest.h>

#include "support/manager_bed.h"
#include "workflows/snapshot_workflows.h"
#include "workflows/vm_host_workflows.h"
#include "workflows/vm_table.h"

namespace {

using nlohmann::json;
using namespace testbed;
using Workflow = workflows::PassResult (*)(vcenter::VCenterSnapshotManager&,
                                           const workflows::Asker&);

// With nothing to offer, the first three workflows print two lines after the heading: one saying
// that vCenter has none, one saying that none is selected. The IP listing needs no selection and
// prints a single line.
TEST(Pickers, EmptyInventoryOpensNoDialog) {
  ManagerBed bed(inventory(json::array(), {}));
  const struct {
    Workflow workflow;
    std::vector<std::string> lines;
  } cases[] = {
      {workflows::start_vm_interactive,
       {line("<blue>=== Start VM ===</blue>"), line("<red>No VMs found in vCenter</red>"),
        line("<red>No VMs selected</red>")}},
      {workflows::list_snapshots_interactive,
       {line("<blue>=== List Snapshots ===</blue>"), line("<red>No VMs found in vCenter</red>"),
        line("<red>No VM selected</red>")}},
      {workflows::restart_host_interactive,
       {line("<blue>=== Restart ESXi Host ===</blue>"),
        line("<red>No hosts found in vCenter</red>"), line("<red>No hosts selected</red>")}},
      {workflows::list_vms_with_ips_interactive,
       {line("<blue>=== List VMs with IPs ===</blue>"),
        line("<yellow>No VMs found or error retrieving VM information</yellow>")}},
  };
  for (const auto& c : cases) {
    // The workflow's result is ignored; the test judges it by its printed lines alone.
    c.workflow(*bed.manager, bed.dialogs);
    EXPECT_EQ(bed.take_lines(), c.lines);
  }
  // Checked once after the loop, so it covers all four workflows.
  EXPECT_TRUE(bed.dialogs.calls().empty());
  // The picker itself says "nothing there" apart from "nothing picked".
  EXPECT_EQ(workflows::select_host_interactive(*bed.manager, bed.dialogs, true), std::nullopt);
}

// Ticking nothing and cancelling the list give the same output: a yellow line and then a red one,
// which differ in colour and, for VMs and hosts alike, not in wording.
TEST(Pickers, NothingTickedOrCancelledEndsWithBothLines) {
  // One VM and one host are enough for the pickers to open; with an empty inventory the dialogs
  // under test would not appear.
  ManagerBed bed(inventory({vm("vm-1")}, {"esx-1"}));
  const struct {
    Workflow workflow;
    // An empty vector is a list confirmed with nothing ticked, and nullopt is a cancelled list.
    std::optional<std::vector<std::string>> answer;
    std::vector<std::string> lines;
  } cases[] = {
      {workflows::power_off_vm_interactive,
       std::vector<std::string>{},
       {line("<blue>=== Power Off VM (Force) ===</blue>"), line("<yellow>No VMs selected</yellow>"),
        line("<red>No VMs selected</red>")}},
      {workflows::delete_snapshot_interactive,
       std::nullopt,
       {line("<blue>=== Delete Snapshot ===</blue>"), line("<yellow>No VMs selected</yellow>"),
        line("<red>No VMs selected</red>")}},
      {workflows::shutdown_host_interactive,
       std::nullopt,
       {line("<blue>=== Shutdown ESXi Host ===</blue>"), line("<yellow>No hosts selected</yellow>"),
        line("<red>No hosts selected</red>")}},
  };
  for (const auto& c : cases) {
    bed.dialogs.expect_checkbox(c.answer);
    c.workflow(*bed.manager, bed.dialogs);
    EXPECT_EQ(bed.take_lines(), c.lines);
  }
}

// Sorting goes by character code, so the capital "B" comes before "a&". Names with markup
// characters are offered and returned as they are.
TEST(Pickers, RadioListOffersSortedNamesAndCancelPrintsNothing) {
  ManagerBed bed(inventory({vm("b<i>"), vm("a&"), vm("B")}));
  bed.dialogs.expect_radio(std::nullopt);
  // A cancelled list returns an empty vector, not nullopt. The host picker's nullopt, checked in
  // the first test, means that there was nothing to choose from, so callers must keep the two
  // apart.
  EXPECT_EQ(workflows::select_vm_interactive(*bed.manager, bed.dialogs),
            std::vector<std::string>{});
  EXPECT_TRUE(bed.take_lines().empty());
  const auto& call = bed.dialogs.calls().back();
  EXPECT_EQ(call.kind, DialogKind::radio);
  EXPECT_EQ(call.title, "Select VM");
  EXPECT_EQ(call.text, "Choose a VM to manage:");
  EXPECT_EQ(call.choices,
            (std::vector<terminal::Choice>{{"B", "B"}, {"a&", "a&"}, {"b<i>", "b<i>"}}));

  // A pick from the radio list also comes back as a vector, here with one name, so callers handle
  // single and multiple choice the same way.
  bed.dialogs.expect_radio("b<i>");
  EXPECT_EQ(workflows::select_vm_interactive(*bed.manager, bed.dialogs),
            std::vector<std::string>{"b<i>"});
}

// Called without the third argument, the host picker opens a radio list for one host. The
// inventory order is reversed to show that the choices are sorted.
TEST(Pickers, HostRadioListTexts) {
  ManagerBed bed(inventory(json::array(), {"esx-2", "esx-1"}));
  bed.dialogs.expect_radio("esx-2");
  EXPECT_EQ(workflows::select_host_interactive(*bed.manager, bed.dialogs),
            std::vector<std::string>{"esx-2"});
  const auto& call = bed.dialogs.calls().back();
  EXPECT_EQ(call.title, "Select Host");
  EXPECT_EQ(call.text, "Choose a host to manage:");
  EXPECT_EQ(call.choices, (std::vector<terminal::Choice>{{"esx-1", "esx-1"}, {"esx-2", "esx-2"}}));
}

// The VM has a snapshot A with a child also called A. Common snapshots are matched by name, so the
// two collapse into one choice.
TEST(SnapshotPicker, CommonNamesAreOfferedOnce) {
  ManagerBed bed(inventory({vm("p", "poweredOff", {snap("A", {snap("A")})})}));
  bed.dialogs.expect_radio("A");
  // With a single VM, all its snapshot names count as common.
  EXPECT_EQ(workflows::select_snapshot_interactive(*bed.manager, bed.dialogs, {"p"}), "A");
  EXPECT_EQ(bed.take_lines(),
            std::vector<std::string>{
                line("<green>Found common snapshots: </green><yellow>{}</yellow>", {"A"})});
  const auto& call = bed.dialogs.calls().back();
  EXPECT_EQ(call.title, "Select Snapshot");
  EXPECT_EQ(call.text, "Choose a snapshot to operate on (common to all selected VMs):");
  EXPECT_EQ(call.choices, (std::vector<terminal::Choice>{{"A", "A"}}));
  // The snapshot list narrows as the user types, unlike the DNS confirmation, which uses
  // Typing::jumps.
  EXPECT_EQ(call.typing, terminal::Typing::filters);
}

// q has no snapshots, so no name can be common, and the picker falls back to p. The fallback lists
// p's tree parent first, then children, then the next root: R, S, R, T. Unlike the common list, it
// keeps both entries called R.
TEST(SnapshotPicker, WithoutCommonNamesOffersTheFirstVmsTreeInOrder) {
  ManagerBed bed(
      inventory({vm("p", "poweredOff", {snap("R", {snap("S"), snap("R")}), snap("T")}), vm("q")}));
  // Cancelling returns nullopt, the same value the caller gets when there is no snapshot to offer.
  bed.dialogs.expect_radio(std::nullopt);
  EXPECT_EQ(workflows::select_snapshot_interactive(*bed.manager, bed.dialogs, {"p", "q"}),
            std::nullopt);
  // The line about q comes before the fallback notice, because q has to be read before it is known
  // that there is no common name.
  EXPECT_EQ(bed.take_lines(),
            (std::vector<std::string>{
                line("<yellow>VM '{}' has no snapshots</yellow>", {"q"}),
                line("<yellow>No common snapshots found. Showing snapshots from first VM "
                     "'{}'</yellow>",
                     {"p"})}));
  EXPECT_EQ(bed.dialogs.calls().back().choices,
            (std::vector<terminal::Choice>{{"R", "R"}, {"S", "S"}, {"R", "R"}, {"T", "T"}}));
}

// The fallback looks at the first VM alone: q has snapshot A, but p comes first and has none, so
// the restore ends without offering anything. The line about p is expected twice, followed by the
// red lines that end the workflow.
TEST(SnapshotPicker, FirstVmWithoutSnapshotsEndsTheRestore) {
  ManagerBed bed(inventory({vm("p"), vm("q", "poweredOff", {snap("A")})}));
  // The order of the ticked names matters here, since it makes p the first VM.
  bed.dialogs.expect_checkbox(std::vector<std::string>{"p", "q"});
  workflows::restore_snapshot_interactive(*bed.manager, bed.dialogs);
  EXPECT_EQ(bed.take_lines(),
            (std::vector<std::string>{
                line("<blue>=== Restore Snapshot ===</blue>"),
                line("<green>Selected VMs: </green><yellow>{}</yellow>", {"p, q"}),
                line("<yellow>VM '{}' has no snapshots</yellow>", {"p"}),
                line("<yellow>VM '{}' has no snapshots</yellow>", {"p"}),
                line("<red>No snapshots found for VM '{}'</red>", {"p"}),
                line("<red>No snapshot selected</red>"),
            }));
  EXPECT_EQ(bed.dialogs.calls().size(), 1u);  // the VM picker only
}

}  // namespace
