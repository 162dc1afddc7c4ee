// The report on the console: the row's columns, its colour by age, and the summary lines.
#include "workflows/snapshot_report_console.h"

#include <gtest/gtest.h>

#include "support/local_zone.h"
#include "support/manager_bed.h"
#include "support/snapshot_records.h"

namespace {

using namespace std::chrono;
using testbed::line;
using testbed::vm_snapshots;

// Renders finished snapshot reports to a captured colour console and compares every line, markup
// included. The time zone and the current time are both pinned, because the Created column is
// shown in local time and Age is counted from the current time passed in. The reports come from
// the real builder, so a change to its sorting, limits or totals shows up here as well as a change
// to the printing.
const auto kConsoleNow = sys_days(year(2026) / 12 / 17) + hours(12);
// A binary gigabyte, so 3 * kGb / 2 divides exactly and prints as 1.5 GB.
constexpr std::uint64_t kGb = std::uint64_t{1} << 30;

TEST(SnapshotReportConsole, RowsColouredByAgeThenTheSummary) {
  // POSIX zone strings count westward, so CET-1 is one hour east of UTC and 12:00Z shows as
  // 13:00+01:00.
  testbed::LocalZone zone("CET-1");
  // With a 72-hour limit, base at 16 days is past three times the limit (9 days) and turns red,
  // patch at 4 days is only past the limit and turns yellow, and the two rows under an hour old
  // stay uncoloured.
  const auto report = workflows::build_snapshot_report(
      {vm_snapshots("web", {{"base", "2026-12-01T12:00:00Z", 0, 3 * kGb / 2, true},
                            {"patch", "2026-12-13T12:00:00Z", 1, std::nullopt, false, true},
                            {"new", "2026-12-17T11:18:00Z", 2, 250 * kGb},
                            {"newer", "2026-12-17T11:30:00Z", 3, kGb}}),
       vm_snapshots("db <&>", {}, true)},
      hours(72), kConsoleNow);
  testbed::CapturedConsole out(true);
  workflows::print_snapshot_report(out.console, report);

  auto row = [](const char* markup, std::vector<std::string> values) {
    return line(markup, values);
  };
  // The known sizes add up to 1.5 + 250 + 1 = 252.5 GB, shown as 253 GB, with patch counted as
  // unknown instead of as zero. Levels 0 to 3 make a chain 4 deep. The VM "db <&>" holds no
  // snapshots, so the summary counts one VM, and its markup characters must come through as plain
  // text.
  EXPECT_EQ(
      out.lines(),
      (std::vector<std::string>{
          line("  <blue>VM</blue>                    <blue>Snapshot</blue>                  "
               "<blue>Created</blue>                    <blue>Age</blue>      <blue>Size</blue>"
               "       <blue>Memory</blue>  <blue>Quiesced</blue>"),
          row("  <red>{}  {}  {}  {}  {}  {}  {}</red>",
              {"web                 ", "base                    ", "2026-12-01 13:00:00+01:00",
               "16d 0h ", "1.5 GB   ", "yes   ", "-"}),
          row("  <yellow>{}  {}  {}  {}  {}  {}  {}</yellow>",
              {"web                 ", "  patch                 ", "2026-12-13 13:00:00+01:00",
               "4d 0h  ", "-        ", "-     ", "yes"}),
          row("  {}  {}  {}  {}  {}  {}  {}",
              {"web                 ", "    new                 ", "2026-12-17 12:18:00+01:00",
               "42m    ", "250 GB   ", "-     ", "-"}),
          row("  {}  {}  {}  {}  {}  {}  {}",
              {"web                 ", "      newer             ", "2026-12-17 12:30:00+01:00",
               "30m    ", "1.0 GB   ", "-     ", "-"}),
          line("<blue>{} snapshot(s) on {} VM(s)</blue>", "4", "1"),
          line("<blue>Total size: {}</blue> <yellow>({} size(s) unknown)</yellow>", "253 GB", "1"),
          line("<blue>Oldest: </blue><yellow>'{}' on VM '{}', {} old</yellow>", "base", "web",
               "16d 0h"),
          line("<yellow>VM '{}' has a snapshot chain {} deep</yellow>", "web", "4"),
          line("<red>VM '{}' needs consolidation</red>", "db <&>"),
      }));
}

TEST(SnapshotReportConsole, NoSnapshotsStillNamesTheVmsToConsolidate) {
  testbed::CapturedConsole out(true);
  workflows::print_snapshot_report(
      out.console,
      workflows::build_snapshot_report({vm_snapshots("c", {}, true)}, hours(72), kConsoleNow));
  EXPECT_EQ(out.lines(), (std::vector<std::string>{
                             line("<yellow>No snapshots found</yellow>"),
                             line("<red>VM '{}' needs consolidation</red>", "c"),
                         }));
  // A second capture keeps these lines apart from the ones checked above.
  testbed::CapturedConsole empty(true);
  workflows::print_snapshot_report(empty.console,
                                   workflows::build_snapshot_report({}, hours(72), kConsoleNow));
  EXPECT_EQ(empty.lines(), (std::vector<std::string>{line("<yellow>No snapshots found</yellow>")}));
}

}  // namespace
