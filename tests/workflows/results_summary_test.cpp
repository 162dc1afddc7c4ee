// The results summary and the snapshot listing lines, printed to a stream console.
#include <gtest/gtest.h>

#include <sstream>

#include "terminal/console.h"
#include "workflows/results_summary.h"
#include "workflows/snapshot_listing.h"

namespace {

TEST(ResultsSummary, ShowsEachEntryInOrderAndTheTotals) {
  vcenter::Results results;
  results.set("vm-b", true);
  results.set("<red>a&b</red>", false);
  results.set("vm-c", true);
  std::ostringstream out;
  terminal::Console console(out, false);
  workflows::display_results(console, results);
  EXPECT_EQ(out.str(),
            "=== Operation Results ===\n"
            "  vm-b: ✓ SUCCESS\n"
            "  <red>a&b</red>: ✗ FAILED\n"
            "  vm-c: ✓ SUCCESS\n"
            "Total: 2 succeeded, 1 failed\n");
}

TEST(ResultsSummary, EmptyMapGivesHeadingAndZeroTotals) {
  std::ostringstream out;
  terminal::Console console(out, false);
  workflows::display_results(console, {});
  EXPECT_EQ(out.str(), "=== Operation Results ===\nTotal: 0 succeeded, 0 failed\n");
}

TEST(ResultsSummary, MarkersKeepTheirColoursAndNamesStayLiteral) {
  vcenter::Results results;
  results.set("<green>x</green>", false);
  std::ostringstream coloured, plain;
  terminal::Console colour_console(coloured, true);
  terminal::Console plain_console(plain, false);
  workflows::display_results(colour_console, results);
  workflows::display_results(plain_console, results);
  // The same template rendered directly: name in cyan, marker in red.
  EXPECT_NE(coloured.str().find(terminal::render_markup("  <cyan>{}</cyan>: <red>✗ FAILED</red>",
                                                        {"<green>x</green>"}, true)),
            std::string::npos);
  EXPECT_NE(plain.str().find("  <green>x</green>: ✗ FAILED\n"), std::string::npos);
}

vcenter::SnapshotInfo node(std::string name, int level, bool memory, std::string time) {
  vcenter::SnapshotInfo info;
  info.name = std::move(name);
  info.level = level;
  info.memory = memory;
  info.create_time = std::move(time);
  return info;
}

TEST(SnapshotListing, NumbersAcrossTheTreeAndIndentsTwoBlanksPerLevel) {
  std::ostringstream out;
  terminal::Console console(out, false);
  workflows::print_snapshot_listing(
      console, "vm1",
      {node("A", 0, false, "2026-12-17T03:46:07Z"), node("B", 1, true, "2026-12-17T03:47:07.5Z"),
       node("C", 2, false, "2026-12-17T03:48:07+01:00"),
       node("D", 0, true, "2026-12-17T03:49:07Z")});
  EXPECT_EQ(out.str(),
            "Snapshots for VM 'vm1':\n"
            "  1. A (Created: 2026-12-17 03:46:07+00:00)\n"
            "  2.   B (with memory) (Created: 2026-12-17 03:47:07.500000+00:00)\n"
            "  3.     C (Created: 2026-12-17 03:48:07+01:00)\n"
            "  4. D (with memory) (Created: 2026-12-17 03:49:07+00:00)\n");
}

TEST(SnapshotListing, IndentationIsUncolouredAndTheRestIsBlue) {
  std::ostringstream out;
  terminal::Console console(out, true);
  workflows::print_snapshot_listing(console, "vm", {node("B", 1, false, "x")});
  EXPECT_NE(out.str().find(
                terminal::render_markup("  <green>{}</green>. {}<blue>{}{} (Created: {})</blue>",
                                        {"1", "  ", "B", "", "x"}, true)),
            std::string::npos);
}

}  // namespace
