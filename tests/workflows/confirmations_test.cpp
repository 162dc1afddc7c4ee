// Every confirm-and-run workflow, answered "no" and then cancelled at its confirmation:
// the exact dialogs asked, the exact lines printed, and vCenter left as it was.
#include <gtest/gtest.h>

#include "support/manager_bed.h"
#include "workflows/snapshot_workflows.h"
#include "workflows/vm_host_workflows.h"

namespace {

using namespace testbed;
using Workflow = void (*)(vcenter::VCenterSnapshotManager&, terminal::Dialogs&);

// One workflow with everything the test needs to answer its dialogs and check its output. The
// heading and cancel_line fields hold raw markup that the test passes through line(), while
// middle_lines already holds finished lines.
struct Row {
  const char* heading;
  Workflow workflow;
  // Selects the host wording and names over the VM ones: which names are ticked in the picker, its
  // title, text and choices, and the "Selected ..." line expected after it.
  bool hosts;
  // The dialogs between the picker and the confirmation, and the lines they print.
  void (*middle)(ScriptedDialogs&);
  // Compared in order between the "Selected ..." line and the cancel line, so a workflow that
  // prints nothing there has an empty vector.
  std::vector<std::string> middle_lines;
  const char* title;
  const char* text;
  const char* yes_label;
  const char* cancel_line;
};

// For workflows that go straight from the picker to the confirmation. The test calls the middle
// pointer without a null check, so such rows need a callable function rather than nullptr.
void nothing(ScriptedDialogs&) {}
void pick_snapshot_a(ScriptedDialogs& d) { d.expect_radio("A"); }

// vm-a holds A and B but vm-b holds just A, so A is the one common name the picker can report.
// Changing the inventory in the test means changing these lines too.
std::vector<std::string> snapshot_a_lines() {
  return {line("<green>Found common snapshots: </green><yellow>{}</yellow>", {"A"}),
          line("<green>Selected snapshot: </green><yellow>{}</yellow>", {"A"})};
}

std::vector<Row> rows() {
  // clang-format off
  return {
      {"<blue>=== Create Snapshot ===</blue>", workflows::create_snapshot_interactive, false,
       [](ScriptedDialogs& d) {
         // The name carries markup characters on purpose: the confirmation text below must show
         // them unchanged, as 'nightly <b>&'.
         d.expect_text(std::string("nightly <b>&"));
         d.expect_text(std::string("why"));
         d.expect_checkbox(std::vector<std::string>{"memory"});
       },
       {}, "Confirm Creation", "Create snapshot 'nightly <b>&' for 2 VM(s)?", "Yes, create now",
       "<yellow>Snapshot creation cancelled</yellow>"},
      {"<blue>=== Restore Snapshot ===</blue>", workflows::restore_snapshot_interactive, false,
       pick_snapshot_a, snapshot_a_lines(), "Confirm Restore", "Restore 2 VM(s) to snapshot 'A'?",
       "Yes, restore now", "<yellow>Restore operation cancelled</yellow>"},
      {"<blue>=== Delete Snapshot ===</blue>", workflows::delete_snapshot_interactive, false,
       [](ScriptedDialogs& d) {
         // Deletion asks one more question than restore. The "yes" below answers that earlier
         // radio list, and the answer under test goes to the confirmation that follows it.
         d.expect_radio("A");
         d.expect_radio("yes");
       },
       snapshot_a_lines(), "Confirm Deletion", "Delete snapshot 'A' from 2 VM(s)?",
       "Yes, delete now", "<yellow>Snapshot deletion cancelled</yellow>"},
      {"<blue>=== Delete All Snapshots ===</blue>", workflows::delete_all_snapshots_interactive,
       false, nothing, {}, "Confirm Deletion", "Delete ALL snapshots from 2 VM(s)?",
       "Yes, delete all snapshots", "<yellow>All snapshots deletion cancelled</yellow>"},
      {"<blue>=== Start VM ===</blue>", workflows::start_vm_interactive, false, nothing, {},
       "Confirm Start", "Start 2 VM(s)?", "Yes, start now", "<yellow>VM start cancelled</yellow>"},
      {"<blue>=== Stop VM (Graceful) ===</blue>", workflows::stop_vm_interactive, false, nothing,
       {}, "Confirm Stop", "Stop 2 VM(s) gracefully?", "Yes, stop now",
       "<yellow>VM stop cancelled</yellow>"},
      {"<blue>=== Power Off VM (Force) ===</blue>", workflows::power_off_vm_interactive, false,
       nothing, {}, "Confirm Power Off", "Power off 2 VM(s)?", "Yes, power off now",
       "<yellow>VM power off cancelled</yellow>"},
      {"<blue>=== Delete VM ===</blue>", workflows::delete_vm_interactive, false, nothing, {},
       "Confirm Deletion", "Delete 2 VM(s)?", "Yes, delete now",
       "<yellow>VM delete cancelled</yellow>"},
      {"<blue>=== Shutdown ESXi Host ===</blue>", workflows::shutdown_host_interactive, true,
       nothing, {}, "Confirm Shutdown", "Shutdown 2 host(s)?", "Yes, shutdown now",
       "<yellow>Host shutdown cancelled</yellow>"},
      {"<blue>=== Restart ESXi Host ===</blue>", workflows::restart_host_interactive, true,
       nothing, {}, "Confirm Restart", "Restart 2 host(s)?", "Yes, restart now",
       "<yellow>Host restart cancelled</yellow>"},
  };
  // clang-format on
}

// Ten rows with two answers each make twenty runs on one shared bed. A change made by any run
// would therefore still be there in the comparison at the end, unless a later run undid it.
TEST(Confirmation, NoOrCancelPrintsTheCancelLineAndTouchesNothing) {
  // Names are given in reverse order while the expected choices are sorted, so the test also fails
  // if a picker shows vCenter's own order.
  ManagerBed bed(inventory(
      {vm("vm-b", "poweredOff", {snap("A")}), vm("vm-a", "poweredOn", {snap("A", {snap("B")})})},
      {"esx-2", "esx-1"}));
  // Taken before the first workflow runs, as the reference for the final comparison.
  const auto before = bed.vcsim.inventory();
  const std::vector<terminal::Choice> vm_choices{{"vm-a", "vm-a"}, {"vm-b", "vm-b"}};
  const std::vector<terminal::Choice> host_choices{{"esx-1", "esx-1"}, {"esx-2", "esx-2"}};

  for (const auto& row : rows()) {
    // The empty optional stands for a dialog that was cancelled. It has to end in the same lines
    // as an explicit "no".
    for (const std::optional<std::string>& answer :
         {std::optional<std::string>("no"), std::optional<std::string>()}) {
      SCOPED_TRACE(std::string(row.title) + " / " + row.heading + " / " +
                   answer.value_or("cancelled"));
      // The list of calls grows over all runs, so this index marks where the current run's dialogs
      // begin.
      const auto first_call = bed.dialogs.calls().size();
      // Answers are queued in the order the dialogs open: the picker, then the row's middle
      // dialogs, then the confirmation. All of them must be queued before the workflow starts,
      // because it runs to its end in one call.
      bed.dialogs.expect_checkbox(row.hosts ? std::vector<std::string>{"esx-1", "esx-2"}
                                            : std::vector<std::string>{"vm-a", "vm-b"});
      row.middle(bed.dialogs);
      bed.dialogs.expect_radio(answer);
      row.workflow(*bed.manager, bed.dialogs);
      bed.dialogs.done();

      std::vector<std::string> expected{
          line(row.heading),
          row.hosts ? line("<green>Selected hosts: </green><yellow>{}</yellow>", {"esx-1, esx-2"})
                    : line("<green>Selected VMs: </green><yellow>{}</yellow>", {"vm-a, vm-b"})};
      // The whole output is compared, so an extra line, such as one announcing a started
      // operation, fails the run as well as a missing one.
      expected.insert(expected.end(), row.middle_lines.begin(), row.middle_lines.end());
      expected.push_back(line(row.cancel_line));
      EXPECT_EQ(bed.take_lines(), expected);

      const auto& calls = bed.dialogs.calls();
      // Needs at least two new calls, the picker and the confirmation. With fewer, the index below
      // could be out of range, or back() would return the picker, so the test stops here.
      ASSERT_GT(calls.size(), first_call + 1);
      const auto& picker = calls[first_call];
      EXPECT_EQ(picker.kind, DialogKind::checkbox);
      EXPECT_EQ(picker.title, row.hosts ? "Select Hosts" : "Select VMs");
      EXPECT_EQ(picker.text, row.hosts ? "Choose host(s) to manage:" : "Choose VM(s) to manage:");
      EXPECT_EQ(picker.choices, row.hosts ? host_choices : vm_choices);
      // The confirmation must be the last dialog of the run; nothing may be asked after a "no" or
      // a cancel.
      const auto& confirmation = calls.back();
      EXPECT_EQ(confirmation.kind, DialogKind::radio);
      EXPECT_EQ(confirmation.title, row.title);
      EXPECT_EQ(confirmation.text, row.text);
      EXPECT_EQ(confirmation.choices,
                (std::vector<terminal::Choice>{{"yes", row.yes_label}, {"no", "No, cancel"}}));
    }
  }
  // One comparison covers all the runs: power states, snapshots and hosts must equal the copy
  // taken at the start.
  EXPECT_EQ(bed.vcsim.inventory(), before);
}

}  // namespace
