// The report as a workflow on the simulator: the clean-up's dialogs, removal by reference,
// and the scripted removal of everything older than an age, with its dry run.
#include "workflows/snapshot_cleanup.h"

#include <gtest/gtest.h>

#include "support/manager_bed.h"

namespace {

using namespace std::chrono;
using nlohmann::json;
using testbed::inventory;
using testbed::line;
using testbed::snap;
using testbed::vm;

// Takes the node by value and returns the changed copy, so calls can be nested. Snapshots not
// passed through here have no age_hours and show up as "0m old".
json aged(json node, int hours) {
  node["age_hours"] = hours;
  return node;
}

// Rows, oldest first: web/base (200 h), web/base (100 h, its child), db/nightly (80 h),
// then the fresh web/tip and app/base.
json cleanup_inventory() {
  // Built from the inside out: tip sits in the 100-hour base, which sits in the 200-hour base. The
  // two equal names in one VM are what makes removal by name ambiguous.
  json web_tree =
      aged(snap("base", json::array({aged(snap("base", json::array({snap("tip")})), 100)})), 200);
  json db = vm("db", "poweredOff", json::array({aged(snap("nightly"), 80)}));
  // Makes the report end its warnings with a consolidation line for db, which the first test looks
  // for.
  db["consolidation_needed"] = true;
  return inventory({vm("web", "poweredOn", json::array({web_tree})), db,
                    vm("app", "poweredOff", json::array({snap("base")}))});
}

// Writes a snapshot tree as text, with children in brackets and siblings separated by commas: web
// starts as "base(base(tip))". It calls itself for each level, so one string comparison checks
// names and nesting together.
std::string names(const json& tree) {
  std::string out;
  for (const json& node : tree) {
    out += (out.empty() ? "" : ",") + node["name"].get<std::string>();
    // The key is checked first because reading a missing key from a const json object with [] is
    // undefined behaviour.
    if (node.contains("children") && !node["children"].empty())
      out += "(" + names(node["children"]) + ")";
  }
  return out;
}

const std::string kDeletedLabel = "<yellow>Deleting snapshot from VM: </yellow><cyan>{}</cyan>";

// Four ways of not deleting share one bed, and the checks after the loop show that none of them
// started a task or changed web's tree.
TEST(SnapshotCleanup, PicksFromTheRowsAndAnythingButYesDeletesNothing) {
  testbed::ManagerBed bed(cleanup_inventory());
  const struct {
    const char* what;
    std::optional<std::vector<std::string>> ticked;
    std::optional<std::string> confirmation;  // not asked when nothing was ticked
    const char* last_line;
  } cases[] = {
      {"no", std::vector<std::string>{"0", "1"}, "no",
       "<yellow>Snapshot deletion cancelled</yellow>"},
      {"confirmation cancelled", std::vector<std::string>{"0"}, std::nullopt,
       "<yellow>Snapshot deletion cancelled</yellow>"},
      {"list cancelled", std::nullopt, std::nullopt, "<yellow>No snapshots selected</yellow>"},
      {"nothing ticked", std::vector<std::string>{}, std::nullopt,
       "<yellow>No snapshots selected</yellow>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bed.dialogs.expect_checkbox(c.ticked);
    // The confirmation is scripted only if something is ticked, because an empty or cancelled list
    // ends the workflow before that question. Testing c.ticked first keeps the empty optional from
    // being read.
    const bool asks = c.ticked && !c.ticked->empty();
    if (asks) bed.dialogs.expect_radio(c.confirmation);
    // Calls from earlier cases stay in the list, so this is the index of the current case's first
    // dialog.
    const auto calls_before = bed.dialogs.calls().size();
    // The limit of 72 hours marks the rows of 200, 100 and 80 hours as over it and leaves the two
    // fresh ones unmarked.
    workflows::snapshot_report_interactive(*bed.manager, bed.dialogs, hours(72));
    bed.dialogs.done();
    const auto lines = bed.take_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), line("<blue>=== Snapshot Report ===</blue>"));
    EXPECT_EQ(lines.back(), line(c.last_line));
    // The warning comes just before the closing line, so it is read from the second place from the
    // end.
    EXPECT_EQ(lines[lines.size() - 2], line("<red>VM '{}' needs consolidation</red>", "db"));

    const DialogCall& list = bed.dialogs.calls()[calls_before];
    EXPECT_EQ(list.title, "Clean Up Snapshots");
    EXPECT_EQ(list.typing, terminal::Typing::filters);
    // The values are row numbers, not names, which keeps the two "web / base" rows apart. Ages
    // follow from the inventory: 200 hours are 8 days and 8 hours, 80 hours are 3 days and 8
    // hours.
    EXPECT_EQ(list.choices, (std::vector<terminal::Choice>{
                                {"0", "web / base (8d 8h old, 0.8 GB) - over the limit of 3d 0h"},
                                {"1", "web / base (4d 4h old, 1.5 GB) - over the limit of 3d 0h"},
                                {"2", "db / nightly (3d 8h old, 0.8 GB) - over the limit of 3d 0h"},
                                {"3", "web / tip (0m old, 2.3 GB)"},
                                {"4", "app / base (0m old, 0.8 GB)"}}));
    if (asks) {
      const DialogCall& confirmation = bed.dialogs.calls()[calls_before + 1];
      EXPECT_EQ(confirmation.typing, terminal::Typing::jumps);
      // The space to be freed is the sum of the ticked rows: 0.8 GB for row 0 plus 1.5 GB for row
      // 1 gives 2.3 GB.
      EXPECT_EQ(confirmation.text, c.ticked->size() == 2 ? "Delete 2 snapshot(s), freeing 2.3 GB?"
                                                         : "Delete 1 snapshot(s), freeing 0.8 GB?");
    }
  }
  EXPECT_EQ(bed.vcsim.calls("RemoveSnapshot_Task"), 0);
  EXPECT_EQ(names(bed.snapshots("web")), "base(base(tip))");
}

// Row 1 is the 100-hour child. Its own child tip is kept and moves up to the root base, turning
// "base(base(tip))" into "base(tip)".
TEST(SnapshotCleanup, RemovesThePickedSnapshotByItsReference) {
  testbed::ManagerBed bed(cleanup_inventory());
  bed.dialogs.expect_checkbox(std::vector<std::string>{"1"}).expect_radio("yes");
  workflows::snapshot_report_interactive(*bed.manager, bed.dialogs, hours(72));
  // The child "base" went; the root "base" of the same VM and app's "base" stayed.
  EXPECT_EQ(names(bed.snapshots("web")), "base(tip)");
  EXPECT_EQ(names(bed.snapshots("app")), "base");
  const auto lines = bed.take_lines();
  // Guards the iterator arithmetic below: stepping back six from the end of a shorter vector would
  // be undefined.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(
      std::vector<std::string>(lines.end() - 6, lines.end()),
      (std::vector<std::string>{
          line(kDeletedLabel, "web"),
          line("<green>{} completed successfully</green>", "Deleting snapshot"),
          line("<green>Snapshot '{}' deleted successfully from VM '{}'</green>", "base", "web"),
          line("<blue>=== Operation Results ===</blue>"),
          line("  <cyan>{}</cyan>: <green>✓ SUCCESS</green>", "web / base"),
          line("<blue>Total: {} succeeded, {} failed</blue>", "1", "0"),
      }))
      << ::testing::PrintToString(lines);
}

// The same report serves the dry run and the real removal, so both work from the same rows.
TEST(SnapshotCleanup, ScriptedRemovalOfEverythingOlderAndItsDryRun) {
  testbed::ManagerBed bed(cleanup_inventory());
  const auto report = workflows::read_snapshot_report(*bed.manager, hours(72));
  EXPECT_EQ(bed.take(), "");

  // The dry run names them and starts nothing.
  EXPECT_EQ(workflows::show_remove_older_than(bed.manager->console(), report, hours(90)), 2u);
  EXPECT_EQ(bed.take_lines(),
            (std::vector<std::string>{
                line("<blue>Would delete {} snapshot(s) older than {}, freeing {}:</blue>", "2",
                     "3d 18h", "2.3 GB"),
                line("  <cyan>{}</cyan>: {} ({} old, {})", "web", "base", "8d 8h", "0.8 GB"),
                line("  <cyan>{}</cyan>: {} ({} old, {})", "web", "base", "4d 4h", "1.5 GB"),
            }));
  EXPECT_EQ(bed.vcsim.calls("RemoveSnapshot_Task"), 0);

  const auto results = workflows::run_remove_older_than(*bed.manager, report, hours(90));
  // Results are keyed by name, so the second "web / base" gets the suffix (2) and has an entry of
  // its own.
  EXPECT_EQ(results.entries(), (std::vector<std::pair<std::string, bool>>{
                                   {"web / base", true}, {"web / base (2)", true}}));
  // With both bases gone, tip is left as the root, so removing the parent did not take its
  // children along.
  EXPECT_EQ(names(bed.snapshots("web")), "tip");
  EXPECT_EQ(names(bed.snapshots("db")), "nightly");
  EXPECT_EQ(bed.take_lines().back(), line("<blue>Total: {} succeeded, {} failed</blue>", "2", "0"));

  // Nothing that old: a line, no task.
  const auto fresh = workflows::read_snapshot_report(*bed.manager, hours(72));
  // 24 * 30 hours are the 30d 0h in the expected line. The report was read again first, since the
  // earlier one still lists the removed snapshots.
  EXPECT_TRUE(
      workflows::run_remove_older_than(*bed.manager, fresh, hours(24 * 30)).entries().empty());
  EXPECT_EQ(workflows::show_remove_older_than(bed.manager->console(), fresh, hours(24 * 30)), 0u);
  // One line from each of the two calls above: the real removal and the dry run say the same when
  // nothing is old enough.
  EXPECT_EQ(bed.take_lines(), (std::vector<std::string>{
                                  line("<yellow>No snapshots older than {}</yellow>", "30d 0h"),
                                  line("<yellow>No snapshots older than {}</yellow>", "30d 0h")}));
  // Still two, both from the real removal; neither the dry runs nor the empty removal added a
  // task.
  EXPECT_EQ(bed.vcsim.calls("RemoveSnapshot_Task"), 2);
}

}  // namespace
