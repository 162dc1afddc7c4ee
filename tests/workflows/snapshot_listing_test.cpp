// Snapshot creation times as shown, and the listing lines, printed to a stream console.
#include "workflows/snapshot_listing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terminal/console.h"

namespace {

// Checks how snapshot times are converted for display and how a VM's snapshots are laid out as
// numbered lines. The first test calls the converter directly; the listing tests hand-build a flat
// run of nodes, print them to a console over a string stream and compare the captured text. A time
// that converts gets a blank for the T, a numeric offset and either six fraction digits or none;
// any other text comes back unchanged.
TEST(CreateTime, ConvertsXsdDateTimeKeepingTheOffsetAsSent) {
  const struct {
    const char* sent;
    const char* shown;
  } cases[] = {
      {"2026-12-17T03:46:07Z", "2026-12-17 03:46:07+00:00"},
      {"2026-12-17T03:46:07.123456Z", "2026-12-17 03:46:07.123456+00:00"},
      {"2026-12-17T03:46:07.5+02:00", "2026-12-17 03:46:07.500000+02:00"},
      {"2026-12-17T23:59:59.123456789-05:30", "2026-12-17 23:59:59.123456-05:30"},
      {"2026-12-17T03:46:07.000Z", "2026-12-17 03:46:07+00:00"},
      // Below a microsecond the fraction shows as zero, so it is left out.
      {"2026-12-17T03:46:07.0000009Z", "2026-12-17 03:46:07+00:00"},
      {"2026-01-02T00:00:00-00:00", "2026-01-02 00:00:00-00:00"},
      // No offset sent: none invented.
      {"2026-12-17T03:46:07.25", "2026-12-17 03:46:07.250000"},
      // Not an xsd:dateTime: shown as it came rather than guessed at.
      {"", ""},
      {"yesterday", "yesterday"},
      {"2026-12-17 03:46:07Z", "2026-12-17 03:46:07Z"},
      {"2026-12-17T03:46:07.Z", "2026-12-17T03:46:07.Z"},
      {"2026-12-17T03:46:07+0200", "2026-12-17T03:46:07+0200"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workflows::format_create_time(c.sent), c.shown) << c.sent;
  }
}

// Tree shape is carried by level alone: nodes are passed in printed order, and nothing links a
// child to its parent.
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
  // D returns to level 0 after C at level 2, which shows that the number follows the position in
  // the list while the indent follows the level.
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
  // B at level 1 gets two blanks, placed between the green number and the opening blue. The time
  // "x" does not parse, so it is expected unchanged.
  EXPECT_NE(out.str().find(
                terminal::render_markup("  <green>{}</green>. {}<blue>{}{} (Created: {})</blue>",
                                        {"1", "  ", "B", "", "x"}, true)),
            std::string::npos);
}

}  // namespace
