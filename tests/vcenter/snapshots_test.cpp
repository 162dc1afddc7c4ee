// The manager's snapshot operations against the simulator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "operation_lines.h"
#include "vsphere/property_reader.h"

namespace ops_test {
namespace {

using nlohmann::json;
using testbed::inventory;
using testbed::snap;
using testbed::vm;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A forest with a name repeated along one chain, plus VMs to intersect with.
json forest_inventory() {
  // Marking "deep" as current lets a test see a revert move the pointer. The flag is set before
  // the node is copied into the array below; setting it afterwards would change only this local
  // value. In the notation of shape(), alpha holds "base(base(deep),mid),other".
  json current = snap("deep");
  current["current"] = true;
  return json::array({
      vm("alpha", "poweredOff",
         json::array({snap("base", json::array({snap("base", json::array({current})), snap("mid")}),
                           "root <desc> & co", true),
                      snap("other")})),
      vm("beta", "poweredOn", json::array({snap("mid"), snap("base")})),
      vm("gamma"),
      vm("delta", "poweredOff", json::array({snap("zzz")})),
  });
}

// "name(child,child),name" for a tree as the simulator holds it.
std::string shape(const json& nodes) {
  // Works by recursion, one call per list of siblings: a node "a" with the child "b", followed by
  // "c", gives "a(b),c". A test can then compare a whole tree, nesting and order included, as one
  // string.
  std::string out;
  for (const json& node : nodes) {
    if (!out.empty()) out += ",";
    out += node["name"].get<std::string>();
    // A leaf may lack the key or hold an empty array, and both print the bare name. The contains()
    // test has to come first, because operator[] on a const json requires the key to exist.
    if (node.contains("children") && !node["children"].empty()) {
      out += "(" + shape(node["children"]) + ")";
    }
  }
  return out;
}

// Gives each test its own simulator and a manager connected to it. Tests act through the manager
// and then compare two things: the lines it printed and the tree the simulator holds. Lines pile
// up until clear(), so a test that prepares something through the manager clears them before the
// step it checks.
class SnapshotOps : public ::testing::Test {
 protected:
  // emplace destroys an earlier bed before it builds the new one, so a test may call this again to
  // start over from the same inventory.
  void SetUp() override { bed_.emplace(inventory(forest_inventory())); }

  // Reads the simulator's own state and not the manager's listing, so an error in listing cannot
  // hide an error in an operation.
  std::string tree_of(const std::string& vm_name) const {
    return shape(bed_->vm_state(vm_name)["snapshots"]);
  }

  // Asks for the current snapshot with a property read of its own, since the listed snapshots
  // carry no such mark in these tests. The VM must exist, because the lookup result is
  // dereferenced. If no object is delivered, the reference stays default-constructed and equals no
  // listed id.
  vsphere::MoRef current_snapshot(const std::string& vm_name) {
    const auto found = bed_->manager->get_vm_by_name(vm_name);
    vsphere::MoRef current;
    vsphere::retrieve_objects(
        bed_->manager->session().soap, bed_->manager->session().content, {found->ref},
        {"snapshot.currentSnapshot"}, [&](const vsphere::ObjectContent& object) {
          current = vsphere::read_ref(object.property("snapshot.currentSnapshot"));
          return false;
        });
    return current;
  }
  std::optional<testbed::ManagerBed> bed_;
};

TEST_F(SnapshotOps, ListsForestInTreeOrderWithLevelsAndMemory) {
  // The counter runs for the whole life of the simulator, so only the difference around the call
  // says what one listing costs.
  const int reads_before = bed_->vcsim.calls("RetrievePropertiesEx");
  const auto snapshots = bed_->manager->list_snapshots("alpha");
  const int reads_for_five = bed_->vcsim.calls("RetrievePropertiesEx") - reads_before;

  std::vector<std::pair<std::string, int>> order;
  for (const auto& s : snapshots) order.emplace_back(s.name, s.level);
  EXPECT_THAT(order, ElementsAre(std::pair{"base", 0}, std::pair{"base", 1}, std::pair{"deep", 2},
                                 std::pair{"mid", 1}, std::pair{"other", 0}));
  // The loop and the indexes below need all five entries, while the EXPECT above lets the test go
  // on after a mismatch.
  ASSERT_EQ(snapshots.size(), 5u);
  EXPECT_TRUE(snapshots[0].memory);
  for (std::size_t i = 1; i < snapshots.size(); ++i) EXPECT_FALSE(snapshots[i].memory) << i;
  EXPECT_EQ(snapshots[0].description, "root <desc> & co");
  // The time comes from the simulator and is not known here, so only its form is checked: a date,
  // a "T" and something after it.
  EXPECT_THAT(snapshots[0].create_time, ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T.+"));
  EXPECT_EQ(snapshots[0].id.type, "VirtualMachineSnapshot");
  // The two snapshots named "base" can be told apart only by their references, which the deletion
  // by reference relies on.
  EXPECT_NE(snapshots[0].id, snapshots[1].id);
  EXPECT_THAT(bed_->lines(), IsEmpty());

  // The whole forest, memory marks included, comes in one read: a VM with one snapshot
  // takes as many reads as one with five.
  const int before_one = bed_->vcsim.calls("RetrievePropertiesEx");
  ASSERT_EQ(bed_->manager->list_snapshots("delta").size(), 1u);
  EXPECT_EQ(bed_->vcsim.calls("RetrievePropertiesEx") - before_one, reads_for_five);
}

// An empty list has two causes, and the printed line tells them apart: a VM that is not found, or
// one that is found but has no snapshots. "Gamma" takes the first path although "gamma" exists.
TEST_F(SnapshotOps, ListingAMissingOrSnapshotlessVmGivesItsLineAndNothing) {
  EXPECT_THAT(bed_->manager->list_snapshots("nope"), IsEmpty());
  EXPECT_THAT(bed_->manager->list_snapshots("Gamma"), IsEmpty());  // names are case-sensitive
  EXPECT_THAT(bed_->manager->list_snapshots("gamma"), IsEmpty());
  EXPECT_THAT(bed_->lines(),
              ElementsAre(vm_not_found("nope"), vm_not_found("Gamma"),
                          line("<yellow>VM '{}' has no snapshots</yellow>", "gamma")));
}

// The first VM sets the order, and each further VM only removes names. Listing alpha gives base,
// base, deep, mid, other, and the repeated name is kept once. With beta as the first VM the same
// pair gives mid, base instead of base, mid.
TEST_F(SnapshotOps, CommonSnapshotsKeepFirstTreeOrderAndStopWhenNothingIsLeft) {
  struct Case {
    std::vector<std::string> vms;
    std::vector<std::string> common;
    std::vector<std::string> lines;
  };
  // No VMs give an empty result and no line. With delta and alpha both VMs have snapshots but
  // share no name, so the result becomes empty without a line. A VM that is not found also leaves
  // nothing in common: "ghost" prints its line and beta cannot bring a name back.
  const std::vector<Case> cases{
      {{}, {}, {}},
      {{"alpha"}, {"base", "deep", "mid", "other"}, {}},
      {{"alpha", "beta"}, {"base", "mid"}, {}},
      {{"beta", "alpha", "alpha"}, {"mid", "base"}, {}},
      // A VM that was read would print its not-found line: "ghost" is never read.
      {{"gamma", "alpha", "ghost"},
       {},
       {line("<yellow>VM '{}' has no snapshots</yellow>", "gamma")}},
      {{"delta", "alpha", "ghost"}, {}, {}},
      {{"alpha", "ghost", "beta"}, {}, {vm_not_found("ghost")}},
  };
  for (const Case& c : cases) {
    // The cases share one bed, as these calls only read; clearing keeps the lines of one case out
    // of the next.
    bed_->clear();
    EXPECT_EQ(bed_->manager->get_common_snapshots(c.vms), c.common)
        << ::testing::PrintToString(c.vms);
    EXPECT_EQ(bed_->lines(), c.lines) << ::testing::PrintToString(c.vms);
  }
}

TEST_F(SnapshotOps, CreateTwinWithOneFailedTaskPrintsEveryLineInOrder) {
  // The failure is tied to the method and to beta, so the task for alpha, which runs first, still
  // succeeds.
  bed_->vcsim.fail_next_task("CreateSnapshot_Task", "beta", "Insufficient disk space");

  const vcenter::Results results = bed_->manager->create_snapshot_multiple(
      {"alpha", "beta"}, "nightly", "before patch", true, false);

  // A failed VM prints two lines after its label: one from waiting for the task and one from the
  // create operation, both with the same message. The matcher also fixes the number of lines, so
  // an additional summary line would fail here.
  EXPECT_THAT(
      bed_->lines(),
      ElementsAre(
          line("<blue>Creating snapshot '{}' for {} VM(s)...</blue>", "nightly", 2),
          line("<yellow>Creating snapshot for VM: </yellow><cyan>{}</cyan>", "alpha"),
          completed("Creating snapshot"),
          line("<green>Snapshot '{}' created successfully for VM '{}'</green>", "nightly", "alpha"),
          line("<yellow>Creating snapshot for VM: </yellow><cyan>{}</cyan>", "beta"),
          error_during("Creating snapshot", "Insufficient disk space"),
          line("<red>Failed to create snapshot: </red><yellow>{}</yellow>",
               "Insufficient disk space")));
  EXPECT_EQ(results.entries(), (Entries{{"alpha", true}, {"beta", false}}));

  // The results alone do not prove that anything happened, so the new snapshot is looked up on
  // alpha, and beta must still have the tree it started with.
  bed_->clear();
  const auto alpha = bed_->manager->list_snapshots("alpha");
  const auto nightly =
      std::find_if(alpha.begin(), alpha.end(), [](const auto& s) { return s.name == "nightly"; });
  ASSERT_NE(nightly, alpha.end());
  EXPECT_EQ(nightly->description, "before patch");
  EXPECT_FALSE(nightly->memory);  // alpha is powered off: there was no memory to capture
  EXPECT_EQ(tree_of("beta"), "mid,base");
}

// The simulator holds "" when no description was sent, so this state looks the same as for an
// empty one. That difference is covered by the test of create_snapshot_args; here the point is
// that the call works with its flags left at their defaults.
TEST_F(SnapshotOps, CreateWithoutDescriptionSendsNoneAndKeepsFlags) {
  EXPECT_TRUE(bed_->manager->create_snapshot("gamma", "plain", std::nullopt));
  EXPECT_THAT(bed_->lines(),
              ElementsAre(completed("Creating snapshot"),
                          line("<green>Snapshot '{}' created successfully for VM '{}'</green>",
                               "plain", "gamma")));
  const json state = bed_->vm_state("gamma");
  ASSERT_EQ(state["snapshots"].size(), 1u);
  EXPECT_EQ(state["snapshots"][0]["description"], "");
  EXPECT_EQ(state["snapshots"][0]["memory"], false);
}

// Tree order decides which "base" is meant: before[0] is the root and before[1] its child. The
// current snapshot is "deep", before[2], at the start, so the check at the end can only pass if
// the revert moved the pointer, and moved it to the root.
TEST_F(SnapshotOps, RestoreActsOnTheFirstOfARepeatedName) {
  const auto before = bed_->manager->list_snapshots("alpha");
  ASSERT_EQ(before.size(), 5u);
  // Without this starting point the final check could pass on a revert that did nothing.
  ASSERT_EQ(current_snapshot("alpha"), before[2].id);  // "deep"
  bed_->clear();

  EXPECT_TRUE(bed_->manager->restore_snapshot("alpha", "base"));

  EXPECT_THAT(bed_->lines(), ElementsAre(completed("Restoring snapshot"),
                                         line("<green>VM '{}' restored to snapshot '{}'</green>",
                                              "alpha", "base")));
  EXPECT_EQ(current_snapshot("alpha"), before[0].id);  // the root, not its child "base"
}

// Starting from "base(base(deep),mid),other", removing only the root "base" moves its children up
// into its place and gives "base(deep),mid,other". Removing it with its children leaves "other".
// Had the inner "base" been chosen, the first result would be "base(deep,mid),other".
TEST_F(SnapshotOps, DeleteActsOnTheFirstOfARepeatedNameAndPassesRemoveChildren) {
  struct Case {
    std::optional<bool> remove_children;  // nullopt: the default
    std::string tree_after;
  };
  for (const Case& c : {Case{std::nullopt, "base(deep),mid,other"},
                        Case{false, "base(deep),mid,other"}, Case{true, "other"}}) {
    SetUp();  // a fresh simulator per case
    // The call without the third argument is needed to test the declared default; passing false
    // for nullopt would only repeat the second case.
    const bool ok = c.remove_children
                        ? bed_->manager->delete_snapshot("alpha", "base", *c.remove_children)
                        : bed_->manager->delete_snapshot("alpha", "base");
    EXPECT_TRUE(ok);
    EXPECT_THAT(bed_->lines(),
                ElementsAre(completed("Deleting snapshot"),
                            line("<green>Snapshot '{}' deleted successfully from VM '{}'</green>",
                                 "base", "alpha")));
    EXPECT_EQ(tree_of("alpha"), c.tree_after);
  }
}

// By reference, never by name: the child "base" goes, the root "base" above it stays. A
// reference that is gone fails on its own, and its result is numbered apart.
TEST_F(SnapshotOps, DeleteByReferenceLeavesASameNamedSnapshotAlone) {
  // In tree order index 1 is the inner "base". The two assertions make sure of that before its
  // reference is used to delete something.
  const auto listed = bed_->manager->list_snapshots("alpha");
  ASSERT_EQ(listed[1].name, "base");
  ASSERT_EQ(listed[1].level, 1);
  bed_->clear();
  const vcenter::SnapshotTarget child{"alpha", "base", listed[1].id};
  // The same target is passed twice, so the first deletion makes the second one fail. The failure
  // must not stop the batch or change the first result.
  const auto results = bed_->manager->delete_snapshots_by_ref({child, child});
  EXPECT_EQ(tree_of("alpha"), "base(deep,mid),other");
  // Both targets have the label "alpha / base". The second gets the suffix " (2)", which keeps its
  // failure from overwriting the success of the first.
  EXPECT_EQ(results.entries(), (Entries{{"alpha / base", true}, {"alpha / base (2)", false}}));
  const auto lines = bed_->lines();
  // Each target prints its label and then its outcome: three lines for the success, two for the
  // failure, and no opening line for the batch. The count is asserted because the lines are
  // indexed below.
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  const std::string label =
      line("<yellow>Deleting snapshot from VM: </yellow><cyan>{}</cyan>", "alpha");
  EXPECT_EQ(lines[0], label);
  EXPECT_EQ(lines[1], completed("Deleting snapshot"));
  EXPECT_EQ(lines[2], line("<green>Snapshot '{}' deleted successfully from VM '{}'</green>", "base",
                           "alpha"));
  EXPECT_EQ(lines[3], label);
  // The message for a reference that is gone comes from the other side, so only the text around it
  // is compared.
  EXPECT_TRUE(shows_any_value(lines[4], "<red>Error deleting snapshot: </red><yellow>{}</yellow>"));
}

// After the deletion a restore reports the snapshot as not found, the same red line as for a wrong
// name, and not the yellow line that a listing prints for a VM without snapshots.
TEST_F(SnapshotOps, DeleteAllClearsTheTreeAndFindsNoSnapshotsAfterwards) {
  EXPECT_TRUE(bed_->manager->delete_all_snapshots("alpha"));
  EXPECT_TRUE(
      bed_->manager->delete_all_snapshots("gamma"));  // no test of its own: the task decides
  EXPECT_THAT(
      bed_->lines(),
      ElementsAre(completed("Deleting all snapshots"),
                  line("<green>All snapshots deleted successfully from VM '{}'</green>", "alpha"),
                  completed("Deleting all snapshots"),
                  line("<green>All snapshots deleted successfully from VM '{}'</green>", "gamma")));
  EXPECT_TRUE(bed_->vm_state("alpha")["snapshots"].empty());
  bed_->clear();
  EXPECT_FALSE(bed_->manager->restore_snapshot("alpha", "base"));
  EXPECT_THAT(bed_->lines(),
              ElementsAre(line("<red>Snapshot '{}' not found in VM '{}'</red>", "base", "alpha")));
}

// Each operation once with what it names missing: its one red line, false, and no task.
TEST_F(SnapshotOps, MissingVmOrSnapshotStartsNoTask) {
  // Several cases expect the same line, so the label is what identifies a failing case in the
  // output.
  struct Case {
    std::string label;
    std::function<bool(vcenter::VCenterSnapshotManager&)> run;
    std::string expected;
  };
  // "Base" differs from the existing "base" only in case, which shows that snapshot names, like VM
  // names, are matched exactly.
  const std::string snapshot_missing =
      line("<red>Snapshot '{}' not found in VM '{}'</red>", "Base", "alpha");
  // Where both names could be wrong, the VM is looked up first: "ghost" gives the VM line and no
  // snapshot line. For gamma, which has no snapshots, the snapshot line appears.
  const std::vector<Case> cases{
      {"create", [](auto& m) { return m.create_snapshot("ghost", "s"); }, vm_not_found("ghost")},
      {"restore vm", [](auto& m) { return m.restore_snapshot("ghost", "base"); },
       vm_not_found("ghost")},
      {"restore", [](auto& m) { return m.restore_snapshot("alpha", "Base"); }, snapshot_missing},
      {"delete vm", [](auto& m) { return m.delete_snapshot("ghost", "base"); },
       vm_not_found("ghost")},
      {"delete", [](auto& m) { return m.delete_snapshot("alpha", "Base", true); },
       snapshot_missing},
      {"restore none", [](auto& m) { return m.restore_snapshot("gamma", "base"); },
       line("<red>Snapshot '{}' not found in VM '{}'</red>", "base", "gamma")},
      {"delete all", [](auto& m) { return m.delete_all_snapshots("ghost"); },
       vm_not_found("ghost")},
  };
  for (const Case& c : cases) {
    bed_->clear();
    EXPECT_FALSE(c.run(*bed_->manager)) << c.label;
    EXPECT_THAT(bed_->lines(), ElementsAre(c.expected)) << c.label;
  }
  for (const char* method : {"CreateSnapshot_Task", "RevertToSnapshot_Task", "RemoveSnapshot_Task",
                             "RemoveAllSnapshots_Task"}) {
    EXPECT_EQ(bed_->vcsim.calls(method), 0) << method;
  }
  // The case that deletes "Base" passes true for the children, so a loose match on the name would
  // have removed most of this tree.
  EXPECT_EQ(tree_of("alpha"), "base(base(deep),mid),other");
}

// Here the call is accepted and the task it started fails, which gives two lines: one from the
// wait, naming the operation, and one from the method that started it. The create operation has
// its case in the test with alpha and beta above.
TEST_F(SnapshotOps, TaskErrorsGiveTheWaitLineThenTheFailureLine) {
  struct Case {
    std::string method;
    std::function<bool(vcenter::VCenterSnapshotManager&)> run;
    std::string operation;
    std::string failure;
  };
  const std::vector<Case> cases{
      {"RevertToSnapshot_Task", [](auto& m) { return m.restore_snapshot("alpha", "mid"); },
       "Restoring snapshot", "<red>Failed to restore snapshot: </red><yellow>{}</yellow>"},
      {"RemoveSnapshot_Task", [](auto& m) { return m.delete_snapshot("alpha", "mid"); },
       "Deleting snapshot", "<red>Failed to delete snapshot: </red><yellow>{}</yellow>"},
      {"RemoveAllSnapshots_Task", [](auto& m) { return m.delete_all_snapshots("alpha"); },
       "Deleting all snapshots", "<red>Failed to delete all snapshots: </red><yellow>{}</yellow>"},
  };
  for (const Case& c : cases) {
    // The failure applies to the next matching task only, so each case has to arm its own just
    // before it runs.
    bed_->vcsim.fail_next_task(c.method, "alpha", "Locked by <backup> & co");
    bed_->clear();
    EXPECT_FALSE(c.run(*bed_->manager)) << c.method;
    // The message contains markup characters and an ampersand and must come out literally in both
    // lines.
    EXPECT_THAT(bed_->lines(), ElementsAre(error_during(c.operation, "Locked by <backup> & co"),
                                           line(c.failure, "Locked by <backup> & co")))
        << c.method;
  }
  // The failed tasks change nothing, which is also why the cases can share one bed: "mid" still
  // has to be there when the second case tries to delete it.
  EXPECT_EQ(tree_of("alpha"), "base(base(deep),mid),other");
}

// Here the call itself is refused, so no task exists and nothing is waited for. That gives a
// single line, "Error creating snapshot" and not "Failed to create snapshot" after a line from the
// wait.
TEST_F(SnapshotOps, RefusedCallsGiveTheOperationsErrorLine) {
  struct Case {
    std::string method;
    std::function<bool(vcenter::VCenterSnapshotManager&)> run;
    std::string error;
  };
  const std::vector<Case> cases{
      {"CreateSnapshot_Task", [](auto& m) { return m.create_snapshot("alpha", "x"); },
       "<red>Error creating snapshot: </red><yellow>{}</yellow>"},
      {"RevertToSnapshot_Task", [](auto& m) { return m.restore_snapshot("alpha", "mid"); },
       "<red>Error restoring snapshot: </red><yellow>{}</yellow>"},
      {"RemoveSnapshot_Task", [](auto& m) { return m.delete_snapshot("alpha", "mid"); },
       "<red>Error deleting snapshot: </red><yellow>{}</yellow>"},
      {"RemoveAllSnapshots_Task", [](auto& m) { return m.delete_all_snapshots("alpha"); },
       "<red>Error deleting all snapshots: </red><yellow>{}</yellow>"},
  };
  for (const Case& c : cases) {
    bed_->vcsim.refuse_next_call(c.method, "alpha", "Operation not allowed");
    bed_->clear();
    EXPECT_FALSE(c.run(*bed_->manager)) << c.method;
    // The test supplies only the message; the fault's name is put in front of it, separated by a
    // colon.
    EXPECT_THAT(bed_->lines(), ElementsAre(line(c.error, "InvalidState: Operation not allowed")))
        << c.method;
  }
  EXPECT_EQ(tree_of("alpha"), "base(base(deep),mid),other");
}

TEST_F(SnapshotOps, ListingFailureGivesItsErrorLine) {
  // Ending the session first makes the read fail on the server's side. The lines are cleared
  // afterwards, so that only those of the listing are compared.
  bed_->manager->disconnect();
  bed_->clear();
  // The failure does not reach the caller as an exception: it gets an empty list, as for a VM
  // without snapshots, and only the printed line tells the two apart.
  EXPECT_THAT(bed_->manager->list_snapshots("alpha"), IsEmpty());
  const auto out = bed_->lines();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(shows_any_value(out[0], "<red>Error listing snapshots: </red><yellow>{}</yellow>"));
  EXPECT_THAT(out[0], ::testing::HasSubstr("NotAuthenticated"));
}

// A VM that does not exist is enough to see the opening line and the line for each VM, because the
// operation ends at the lookup. The missing VM still gets an entry in the results, with false.
TEST_F(SnapshotOps, TwinsPrintTheirOpeningAndPerVmLines) {
  struct Case {
    std::function<vcenter::Results(vcenter::VCenterSnapshotManager&)> run;
    std::string opening;
    std::string per_vm;
  };
  // The lambdas capture this list by reference, so it has to be declared before the cases and
  // outlive them.
  const std::vector<std::string> names{"ghost"};
  // The placeholders come in different orders: the restore line takes the count first and the name
  // second, the delete line the other way round. The name "s<1>" must not be taken for markup.
  const std::vector<Case> cases{
      {[&](auto& m) { return m.restore_snapshot_multiple(names, "s<1>"); },
       line("<blue>Restoring {} VM(s) to snapshot '{}'...</blue>", 1, "s<1>"),
       line("<yellow>Restoring VM: </yellow><cyan>{}</cyan>", "ghost")},
      {[&](auto& m) { return m.delete_snapshot_multiple(names, "s<1>"); },
       line("<blue>Deleting snapshot '{}' from {} VM(s)...</blue>", "s<1>", 1),
       line("<yellow>Deleting snapshot from VM: </yellow><cyan>{}</cyan>", "ghost")},
      {[&](auto& m) { return m.delete_all_snapshots_multiple(names); },
       line("<blue>Deleting all snapshots from {} VM(s)...</blue>", 1),
       line("<yellow>Deleting all snapshots from VM: </yellow><cyan>{}</cyan>", "ghost")},
  };
  for (const Case& c : cases) {
    bed_->clear();
    const vcenter::Results results = c.run(*bed_->manager);
    EXPECT_THAT(bed_->lines(), ElementsAre(c.opening, c.per_vm, vm_not_found("ghost")));
    EXPECT_EQ(results.entries(), (Entries{{"ghost", false}}));
  }
}

// Results are keyed by VM name here. The first pass over alpha deletes "mid" and gives true; the
// second no longer finds it and gives false, which replaces the value but keeps alpha in front of
// beta. Deletion by reference instead numbers its repeated labels.
TEST_F(SnapshotOps, ANameGivenTwiceKeepsItsFirstPlaceAndTakesTheLaterFlag) {
  const vcenter::Results results =
      bed_->manager->delete_snapshot_multiple({"alpha", "beta", "alpha"}, "mid");
  EXPECT_EQ(results.entries(), (Entries{{"alpha", false}, {"beta", true}}));
  const auto out = bed_->lines();
  ASSERT_FALSE(out.empty());
  // The opening line counts the names as given, 3, and not the two different VMs, since the work
  // is also done three times.
  EXPECT_EQ(out.front(), line("<blue>Deleting snapshot '{}' from {} VM(s)...</blue>", "mid", 3));
  EXPECT_EQ(out.back(), line("<red>Snapshot '{}' not found in VM '{}'</red>", "mid", "alpha"));
  // The first deletion did take effect, although the result for alpha says false.
  EXPECT_EQ(tree_of("alpha"), "base(base(deep)),other");
}

// Markup characters, quotes, blanks and UTF-8 reach vCenter as typed and are shown literally.
class SnapshotNames : public ::testing::Test {
 protected:
  // Filled by the test itself, as it needs an inventory with a VM name of its own.
  std::optional<testbed::ManagerBed> bed_;
};

TEST_F(SnapshotNames, ReachVcenterUnchanged) {
  const std::string vm_name = "db <01> & \"main\" 'ü'";
  // The blanks at both ends would expose trimming, and the literal "&amp;" would turn into "&" if
  // the text were unescaped once too often or escaped once too rarely.
  const std::string snapshot_name = "  pre-upgrade <b>&amp; \"x\" 'é' 日本  ";
  bed_.emplace(inventory(json::array({vm(vm_name)})));
  ASSERT_TRUE(bed_->manager->connected());

  EXPECT_TRUE(bed_->manager->create_snapshot(vm_name, snapshot_name, "<i>&</i>"));
  const json state = bed_->vm_state(vm_name);
  // The state is indexed right below, so a VM that was not found under this name has to stop the
  // test here.
  ASSERT_FALSE(state.is_null());
  ASSERT_EQ(state["snapshots"].size(), 1u);
  EXPECT_EQ(state["snapshots"][0]["name"], snapshot_name);
  EXPECT_EQ(state["snapshots"][0]["description"], "<i>&</i>");

  // Restore and delete find the snapshot by comparing this name with the one read back, so they
  // work only if it survived the way in both directions.
  EXPECT_TRUE(bed_->manager->restore_snapshot(vm_name, snapshot_name));
  EXPECT_TRUE(bed_->manager->delete_snapshot(vm_name, snapshot_name));
  // Nothing was cleared since the bed was built, so these six lines are all that was printed, and
  // connecting added none.
  EXPECT_THAT(
      bed_->lines(),
      ElementsAre(completed("Creating snapshot"),
                  line("<green>Snapshot '{}' created successfully for VM '{}'</green>",
                       snapshot_name, vm_name),
                  completed("Restoring snapshot"),
                  line("<green>VM '{}' restored to snapshot '{}'</green>", vm_name, snapshot_name),
                  completed("Deleting snapshot"),
                  line("<green>Snapshot '{}' deleted successfully from VM '{}'</green>",
                       snapshot_name, vm_name)));
  EXPECT_TRUE(bed_->vm_state(vm_name)["snapshots"].empty());
}

}  // namespace
}  // namespace ops_test
