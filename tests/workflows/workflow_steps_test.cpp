// The steps every confirm-and-run workflow shares. Answered "no" and then cancelled at its
// confirmation: the exact dialogs asked, the exact lines printed, and vCenter left as it was.
// Confirmed: one object runs the one-object operation with no summary; several run the
// several-object operation followed by the results summary.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/manager_bed.h"
#include "workflows/snapshot_workflows.h"
#include "workflows/vm_host_workflows.h"

namespace {

using nlohmann::json;
using namespace testbed;
using Workflow = workflows::PassResult (*)(vcenter::VCenterSnapshotManager&,
                                           const workflows::Asker&);

// What one workflow should ask and print when two objects are picked and the confirmation is
// declined. The numbers in the texts are written out as 2, so the picker answer in the test must
// stay at two objects.
struct Row {
  // Markup, like cancel_line: both go through line() before being compared with the output. The
  // title, text and yes_label are compared with the dialog as they stand.
  const char* heading;
  Workflow workflow;
  // Chooses between the host and VM variants of the picker answer, the picker's wording and
  // choices, and the "Selected ..." line.
  bool hosts;
  // The dialogs between the picker and the confirmation, and the lines they print.
  void (*middle)(ScriptedDialogs&);
  // Expected after the selection line and before the cancel line. Nothing ties these to middle, so
  // a dialog added there that prints something needs its line added here too.
  std::vector<std::string> middle_lines;
  const char* title;
  const char* text;
  const char* yes_label;
  const char* cancel_line;
};

void nothing(ScriptedDialogs&) {}
// "A" is the name both VMs of the confirmation test have in common: vm-a holds A with a child B,
// while vm-b holds A alone.
void pick_snapshot_a(ScriptedDialogs& d) { d.expect_radio("A"); }

std::vector<std::string> snapshot_a_lines() {
  return {line("<green>Found common snapshots: </green><yellow>{}</yellow>", {"A"}),
          line("<green>Selected snapshot: </green><yellow>{}</yellow>", {"A"})};
}

// The lambdas must stay without captures, because only such lambdas convert to the plain function
// pointer in Row::middle.
std::vector<Row> rows() {
  // clang-format off
  return {
      {"<blue>=== Create Snapshot ===</blue>", workflows::create_snapshot_interactive, false,
       [](ScriptedDialogs& d) {
         // The name holds markup characters on purpose. The confirmation text below expects them
         // unchanged, so a name that was escaped or read as markup on its way to the dialog would
         // fail the comparison.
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
         // Two questions come before the confirmation: which snapshot, then whether its children
         // go too. The second prints nothing, so the expected lines are the same two as for a
         // restore.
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

// Plays ten workflows with two answers each, twenty runs on one bed. Sharing the bed lets a single
// comparison at the end cover them all, but it also means that the recorded calls pile up from run
// to run.
TEST(Confirmation, NoOrCancelPrintsTheCancelLineAndTouchesNothing) {
  // VMs and hosts are listed in reverse, vm-b before vm-a and esx-2 before esx-1, while the
  // expected choices are in name order. A picker that merely followed the inventory would fail.
  ManagerBed bed(inventory(
      {vm("vm-b", "poweredOff", {snap("A")}), vm("vm-a", "poweredOn", {snap("A", {snap("B")})})},
      {"esx-2", "esx-1"}));
  const auto before = bed.vcsim.inventory();
  const std::vector<terminal::Choice> vm_choices{{"vm-a", "vm-a"}, {"vm-b", "vm-b"}};
  const std::vector<terminal::Choice> host_choices{{"esx-1", "esx-1"}, {"esx-2", "esx-2"}};

  for (const auto& row : rows()) {
    // The empty optional plays a dialog that was cancelled instead of answered. Both answers must
    // lead to the same printed lines.
    for (const std::optional<std::string>& answer :
         {std::optional<std::string>("no"), std::optional<std::string>()}) {
      // The heading is part of the trace because titles repeat: "Confirm Deletion" belongs to
      // three rows.
      SCOPED_TRACE(std::string(row.title) + " / " + row.heading + " / " +
                   answer.value_or("cancelled"));
      // The index at which this run's dialogs begin, as calls() still holds those of earlier runs.
      // It is 0 for the first run only.
      const auto first_call = bed.dialogs.calls().size();
      bed.dialogs.expect_checkbox(row.hosts ? std::vector<std::string>{"esx-1", "esx-2"}
                                            : std::vector<std::string>{"vm-a", "vm-b"});
      // The script has to follow the order of asking: picker, the workflow's own dialogs,
      // confirmation.
      row.middle(bed.dialogs);
      bed.dialogs.expect_radio(answer);
      row.workflow(*bed.manager, bed.dialogs);
      bed.dialogs.done();

      // The whole output of the run is compared, so an extra line anywhere fails as surely as a
      // missing one.
      std::vector<std::string> expected{
          line(row.heading),
          row.hosts ? line("<green>Selected hosts: </green><yellow>{}</yellow>", {"esx-1, esx-2"})
                    : line("<green>Selected VMs: </green><yellow>{}</yellow>", {"vm-a, vm-b"})};
      expected.insert(expected.end(), row.middle_lines.begin(), row.middle_lines.end());
      expected.push_back(line(row.cancel_line));
      EXPECT_EQ(bed.take_lines(), expected);

      const auto& calls = bed.dialogs.calls();
      // At least two dialogs must have been recorded in this run. Otherwise calls[first_call]
      // could lie past the end, or the picker and calls.back() would be the same entry. ASSERT
      // leaves the test before either is used.
      ASSERT_GT(calls.size(), first_call + 1);
      const auto& picker = calls[first_call];
      EXPECT_EQ(picker.kind, DialogKind::checkbox);
      EXPECT_EQ(picker.title, row.hosts ? "Select Hosts" : "Select VMs");
      EXPECT_EQ(picker.text, row.hosts ? "Choose host(s) to manage:" : "Choose VM(s) to manage:");
      EXPECT_EQ(picker.choices, row.hosts ? host_choices : vm_choices);
      const auto& confirmation = calls.back();
      EXPECT_EQ(confirmation.kind, DialogKind::radio);
      EXPECT_EQ(confirmation.title, row.title);
      EXPECT_EQ(confirmation.text, row.text);
      EXPECT_EQ(confirmation.choices,
                (std::vector<terminal::Choice>{{"yes", row.yes_label}, {"no", "No, cancel"}}));
    }
  }
  // Compared once, after all the runs. The traces have gone out of scope by then, so a failure
  // here shows that some run changed the inventory but not which one.
  EXPECT_EQ(bed.vcsim.inventory(), before);
}

// Used both to build the expected summary and to detect one. If the printed heading changed and
// this did not, has_summary() would find nothing and the "no summary" checks would still pass; the
// comparisons with summary() are what would fail.
const std::string kSummaryHeading = line("<blue>=== Operation Results ===</blue>");

// Builds the heading, one line per entry in the given order, and the total. Two entries make four
// lines, which is why callers compare with tail(..., 4). For {p, true} and {q, false} the total
// reads "1 succeeded, 1 failed".
std::vector<std::string> summary(const std::vector<std::pair<std::string, bool>>& entries) {
  std::vector<std::string> lines{kSummaryHeading};
  int ok = 0;
  for (const auto& [name, flag] : entries) {
    ok += flag;
    lines.push_back(flag ? line("  <cyan>{}</cyan>: <green>✓ SUCCESS</green>", {name})
                         : line("  <cyan>{}</cyan>: <red>✗ FAILED</red>", {name}));
  }
  // The subtraction is unsigned but cannot wrap, since ok grows by at most one per entry.
  lines.push_back(line("<blue>Total: {} succeeded, {} failed</blue>",
                       {std::to_string(ok), std::to_string(entries.size() - ok)}));
  return lines;
}

bool has_summary(const std::vector<std::string>& lines) {
  return std::find(lines.begin(), lines.end(), kSummaryHeading) != lines.end();
}

// The last n lines, or all of them when there are fewer: three lines with n = 4 give three.
// Without the min the start would fall before begin(). The cast is there because iterators move by
// a signed distance.
std::vector<std::string> tail(const std::vector<std::string>& lines, std::size_t n) {
  return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
}

// The hosts flag decides which pointers may be null: initial is null for hosts, target is null
// where the VMs are deleted.
struct ObjectRow {
  Workflow workflow;
  bool hosts;
  const char* initial;  // VMs only
  const char* target;   // power state or host state; nullptr: the VM is gone
};

// Each row acts on "p" alone and then on "q" and "r" through the same manager. All three objects
// should therefore have reached the target when the state is read, and one loop can check both
// passes.
TEST(ConfirmedVmHostWorkflow, OneObjectWithoutSummarySeveralWithSummary) {
  const ObjectRow rows[] = {
      {workflows::start_vm_interactive, false, "poweredOff", "poweredOn"},
      {workflows::stop_vm_interactive, false, "poweredOn", "poweredOff"},
      {workflows::power_off_vm_interactive, false, "poweredOn", "poweredOff"},
      {workflows::delete_vm_interactive, false, "poweredOn", nullptr},
      {workflows::shutdown_host_interactive, true, nullptr, "shutdown"},
      {workflows::restart_host_interactive, true, nullptr, "rebooted"},
  };
  // A new bed for every row, because the operations use up the starting state: VMs end up stopped
  // or deleted.
  for (const auto& row : rows) {
    // The hosts flag is tested before initial is touched, as building a std::string from a null
    // pointer is undefined behaviour.
    SCOPED_TRACE(std::string(row.hosts ? "hosts" : row.initial) + " -> " +
                 (row.target ? row.target : "deleted"));
    ManagerBed bed(
        row.hosts ? inventory(json::array(), {"p", "q", "r"})
                  : inventory({vm("p", row.initial), vm("q", row.initial), vm("r", row.initial)}));

    bed.dialogs.expect_checkbox(std::vector<std::string>{"p"}).expect_radio("yes");
    row.workflow(*bed.manager, bed.dialogs);
    const auto one = bed.take_lines();
    EXPECT_FALSE(has_summary(one)) << ::testing::PrintToString(one);

    bed.dialogs.expect_checkbox(std::vector<std::string>{"q", "r"}).expect_radio("yes");
    row.workflow(*bed.manager, bed.dialogs);
    // Four lines are the heading, q, r and the total. What the operations print before them is not
    // compared here.
    EXPECT_EQ(tail(bed.take_lines(), 4), summary({{"q", true}, {"r", true}}));

    // Kept in a local because the loops below hold references into it.
    const auto state = bed.vcsim.inventory();
    if (row.hosts) {
      for (const auto& h : state["hosts"]) EXPECT_EQ(h["state"], row.target) << h.dump();
    } else if (row.target) {
      for (const auto& v : state["vms"]) EXPECT_EQ(v["power_state"], row.target) << v.dump();
    } else {
      EXPECT_TRUE(state["vms"].empty()) << state.dump();
    }
  }
}

// Two VMs are called "web", in folders a and b. Workflows pick by name, so the name appears once
// among the choices and the operation has to settle on one of the two VMs.
TEST(ConfirmedVmHostWorkflow, ASharedNameIsOfferedOnceAndItsOperationSaysWhichVmItTakes) {
  json web_a = vm("web", "poweredOn"), web_b = vm("web", "poweredOn"), db = vm("db", "poweredOn");
  web_a["folder"] = db["folder"] = "a";
  web_b["folder"] = "b";
  // The order matters: web_a comes before web_b, so it is the "first in inventory order" that the
  // notice speaks of.
  ManagerBed bed(inventory({web_a, db, web_b}));
  bed.dialogs.expect_checkbox(std::vector<std::string>{"db", "web"}).expect_radio("yes");
  workflows::power_off_vm_interactive(*bed.manager, bed.dialogs);

  EXPECT_EQ(bed.dialogs.calls().front().choices,
            (std::vector<terminal::Choice>{{"db", "db"}, {"web", "web"}}));
  const auto lines = bed.take_lines();
  const std::vector<std::string> web{
      line("<yellow>Powering off VM: </yellow><cyan>{}</cyan>", {"web"}),
      line("<yellow>{} VMs share the name '{}'; the first in inventory order is used</yellow>",
           {"2", "web"}),
      line("<green>{} completed successfully</green>", {"Powering off VM"}),
      line("<green>VM '{}' powered off successfully</green>", {"web"})};
  // Searches for the four lines as one unbroken run, in order, anywhere in the output, since the
  // lines for "db" and the summary surround them.
  EXPECT_NE(std::search(lines.begin(), lines.end(), web.begin(), web.end()), lines.end())
      << ::testing::PrintToString(lines);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), web[1]), 1);  // none for "db"
  std::vector<std::pair<std::string, std::string>> states;
  const json dump = bed.vcsim.inventory();
  for (const auto& v : dump["vms"]) states.emplace_back(v["folder"], v["power_state"]);
  // The two "a" entries are web_a and db, both switched off. The "b" entry is the second "web",
  // still running, which shows that only the first one was taken.
  EXPECT_EQ(states, (std::vector<std::pair<std::string, std::string>>{
                        {"a", "poweredOff"}, {"a", "poweredOff"}, {"b", "poweredOn"}}));
}

// Flattens a snapshot tree with each parent before its children: A with child B gives ["A", "B"].
// Starting from json::array() makes an empty tree yield [], which a default json value, being
// null, would not equal.
json names_of(const json& tree) {
  json names = json::array();
  for (const auto& node : tree) {
    names.push_back(node["name"]);
    if (node.contains("children")) {
      for (const auto& n : names_of(node["children"])) names.push_back(n);
    }
  }
  return names;
}

json snapshot_names(ManagerBed& bed, const std::string& vm_name) {
  return names_of(bed.snapshots(vm_name));
}

// The dialogs come in the order VMs, name, description, options, confirmation. The first pass
// ticks no option and the second ticks both.
TEST(ConfirmedSnapshotWorkflow, CreateOnOneThenOnSeveral) {
  ManagerBed bed(inventory({vm("p"), vm("q"), vm("r")}));
  bed.dialogs.expect_checkbox(std::vector<std::string>{"p"})
      .expect_text(std::string("first"))
      .expect_text(std::string("desc"))
      .expect_checkbox(std::vector<std::string>{})
      .expect_radio("yes");
  workflows::create_snapshot_interactive(*bed.manager, bed.dialogs);
  EXPECT_FALSE(has_summary(bed.take_lines()));

  bed.dialogs.expect_checkbox(std::vector<std::string>{"q", "r"})
      .expect_text(std::string("second"))
      .expect_text(std::nullopt)  // no description: creation goes on
      .expect_checkbox(std::vector<std::string>{"memory", "quiesce"})
      .expect_radio("yes");
  workflows::create_snapshot_interactive(*bed.manager, bed.dialogs);
  EXPECT_EQ(tail(bed.take_lines(), 4), summary({{"q", true}, {"r", true}}));

  // Each VM holds just the snapshot of its own pass, so the second pass left "p" alone.
  EXPECT_EQ(snapshot_names(bed, "p"), json::array({"first"}));
  EXPECT_EQ(snapshot_names(bed, "q"), json::array({"second"}));
  EXPECT_EQ(snapshot_names(bed, "r"), json::array({"second"}));
}

// One VM has a nested tree and the other a single snapshot, so the check covers children as well
// as roots.
TEST(ConfirmedSnapshotWorkflow, DeleteAllOnSeveral) {
  ManagerBed bed(inventory(
      {vm("p", "poweredOff", {snap("A", {snap("B")})}), vm("q", "poweredOff", {snap("C")})}));
  bed.dialogs.expect_checkbox(std::vector<std::string>{"p", "q"}).expect_radio("yes");
  workflows::delete_all_snapshots_interactive(*bed.manager, bed.dialogs);
  EXPECT_EQ(tail(bed.take_lines(), 4), summary({{"p", true}, {"q", true}}));
  EXPECT_EQ(snapshot_names(bed, "p"), json::array());
  EXPECT_EQ(snapshot_names(bed, "q"), json::array());
}

// With X only on p and Y only on q there is no common snapshot. The picker still offers X, from
// the first VM, and the restore goes ahead: it succeeds on p, fails on q, and the summary counts
// one of each.
TEST(ConfirmedSnapshotWorkflow, RestoreWithoutCommonSnapshotFailsWhereItIsMissing) {
  ManagerBed bed(
      inventory({vm("p", "poweredOff", {snap("X")}), vm("q", "poweredOff", {snap("Y")})}));
  bed.dialogs.expect_checkbox(std::vector<std::string>{"p", "q"})
      .expect_radio("X")
      .expect_radio("yes");
  workflows::restore_snapshot_interactive(*bed.manager, bed.dialogs);
  const auto lines = bed.take_lines();
  // Dialog 0 is the VM picker, 1 the snapshot picker and 2 the confirmation.
  const auto& offered = bed.dialogs.calls()[1];
  EXPECT_EQ(offered.choices, (std::vector<terminal::Choice>{{"X", "X"}}));
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      line("<red>Snapshot '{}' not found in VM '{}'</red>", {"X", "q"})),
            lines.end());
  EXPECT_EQ(tail(lines, 4), summary({{"p", true}, {"q", false}}));
}

// Snapshot A is deleted in all three cases; the answer decides only whether its child B goes with
// it. Cancelling this question counts as "no" and does not abandon the workflow, so the
// confirmation still follows.
TEST(ConfirmedSnapshotWorkflow, ChildrenAreRemovedOnlyOnYes) {
  const struct {
    std::optional<std::string> answer;
    json left;
  } cases[] = {
      {"yes", json::array()},
      {"no", json::array({"B"})},
      {std::nullopt, json::array({"B"})},  // cancelled: only this snapshot
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("cancelled"));
    // Every case needs its own bed, since A is gone afterwards. It also keeps the fixed indices
    // valid: 0 VM picker, 1 snapshot picker, 2 children question, 3 confirmation.
    ManagerBed bed(inventory({vm("p", "poweredOff", {snap("A", {snap("B")})})}));
    bed.dialogs.expect_checkbox(std::vector<std::string>{"p"})
        .expect_radio("A")
        .expect_radio(c.answer)
        .expect_radio("yes");
    workflows::delete_snapshot_interactive(*bed.manager, bed.dialogs);
    const auto& children = bed.dialogs.calls()[2];
    EXPECT_EQ(children.title, "Delete Children");
    EXPECT_EQ(children.text, "Delete child snapshots as well?");
    // Only the pickers filter; a "no" typed in a question reaches "No".
    EXPECT_EQ(bed.dialogs.calls()[0].typing, terminal::Typing::filters);
    EXPECT_EQ(bed.dialogs.calls()[1].typing, terminal::Typing::filters);
    EXPECT_EQ(children.typing, terminal::Typing::jumps);
    EXPECT_EQ(bed.dialogs.calls()[3].typing, terminal::Typing::jumps);
    EXPECT_EQ(children.choices,
              (std::vector<terminal::Choice>{{"yes", "Yes, delete child snapshots"},
                                             {"no", "No, only delete this snapshot"}}));
    EXPECT_FALSE(has_summary(bed.take_lines()));
    EXPECT_EQ(snapshot_names(bed, "p"), c.left);
  }
}

}  // namespace

namespace {

// Asking decides everything and changes nothing; running asks nothing and reports each
// object's outcome, so a request made anywhere else runs the same way.
TEST(Requests, AskDecidesRunCarriesOut) {
  // The VM "p" is running and has a nested snapshot, while "q" has none and is already off. The
  // second half of the test relies on that difference.
  ManagerBed bed(inventory({vm("p", "poweredOn", {snap("A", {snap("B")})}), vm("q")}));
  bed.dialogs.expect_checkbox(std::vector<std::string>{"p"})
      .expect_radio("A")
      .expect_radio("yes")
      .expect_radio("yes");
  // Taken after scripting but before asking, so the later comparison covers exactly what
  // ask_delete_snapshot does.
  const auto before = bed.vcsim.inventory();
  const auto request = workflows::ask_delete_snapshot(*bed.manager, bed.dialogs);
  // ASSERT rather than EXPECT, because the lines below dereference the optional.
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->vms, std::vector<std::string>{"p"});
  EXPECT_EQ(request->snapshot, "A");
  EXPECT_TRUE(request->remove_children);
  EXPECT_EQ(bed.vcsim.inventory(), before);
  bed.dialogs.done();

  const vcenter::Results deleted = workflows::run_delete_snapshot(*bed.manager, *request);
  EXPECT_EQ(deleted.entries(), (std::vector<std::pair<std::string, bool>>{{"p", true}}));
  // Empty, not just without A: remove_children was true, so B had to go as well.
  EXPECT_TRUE(bed.snapshots("p").empty());

  // Several objects, one missing and one off already: each outcome, in the order given.
  const vcenter::Results stopped = workflows::run_objects(
      *bed.manager, workflows::ObjectOperation::power_off_vm, {{"p", "gone", "q"}});
  // The unknown name "gone" is reported as failed and does not stop "q" from being handled.
  // Powering off a VM that is already off counts as success.
  EXPECT_EQ(stopped.entries(),
            (std::vector<std::pair<std::string, bool>>{{"p", true}, {"gone", false}, {"q", true}}));
  EXPECT_EQ(bed.dialogs.calls().size(), 4u);  // the four of the asking, none while running
}

}  // namespace
