// The report's JSON parts, field by field.
#include "workflows/snapshot_report_json.h"

#include <gtest/gtest.h>

#include "support/local_zone.h"
#include "support/snapshot_records.h"

namespace {

using namespace std::chrono;
using nlohmann::json;
using testbed::vm_snapshots;

// Builds a report from fixed records and checks the JSON made from it: one object per snapshot
// plus two lists of VM names. Zone and current time are pinned, since created is written with the
// local offset and age is counted in seconds from that time. Whole objects are compared, so an
// added, renamed or dropped key fails the test.
TEST(SnapshotReportJson, OneObjectPerSnapshotOldestFirstAndTheTwoLists) {
  // The angle brackets let the zone name contain a sign and digits. The 3:30 after them means west
  // of UTC, so 12:00Z becomes 08:30-03:30.
  testbed::LocalZone zone("<-0330>3:30");
  const auto now = sys_days(year(2026) / 12 / 17) + hours(12);
  // The size 4300000000 does not fit in 32 bits, so a narrowed value would show. The last three
  // snapshots share one time and must keep their inventory order.
  const auto report = workflows::build_snapshot_report(
      {vm_snapshots("web", {{"base", "2026-12-10T12:00:00.5Z", 0, 4300000000, true, false},
                            {"q", "2026-12-17T11:00:00Z", 1, std::nullopt, false, true},
                            {"2", "2026-12-17T11:00:00Z", 2, 1},
                            {"3", "2026-12-17T11:00:00Z", 3, 1}}),
       vm_snapshots("db", {}, true)},
      hours(72), now);
  const json document = workflows::snapshot_report_json(report);

  // Stops the test here on a wrong count, because indexing a const JSON array past its end is not
  // checked.
  ASSERT_EQ(document["objects"].size(), 4u);
  // The half second is dropped from created and does not shorten the age: 604799.5 seconds have
  // passed, yet 7 * 86400 = 604800 is expected.
  EXPECT_EQ(document["objects"][0], (json{{"vm", "web"},
                                          {"name", "base"},
                                          {"id", "web-snap-1"},
                                          {"created", "2026-12-10T08:30:00-03:30"},
                                          {"age", 7 * 86400},
                                          {"size", 4300000000},
                                          {"memory", true},
                                          {"quiesced", false},
                                          {"level", 0},
                                          {"over_limit", true}}));
  // An unknown size is null, which a reader can tell apart from a real size of 0.
  EXPECT_EQ(document["objects"][1], (json{{"vm", "web"},
                                          {"name", "q"},
                                          {"id", "web-snap-2"},
                                          {"created", "2026-12-17T07:30:00-03:30"},
                                          {"age", 3600},
                                          {"size", nullptr},
                                          {"memory", false},
                                          {"quiesced", true},
                                          {"level", 1},
                                          {"over_limit", false}}));
  EXPECT_EQ(document["objects"][3]["level"], 3);
  EXPECT_EQ(document["deep_chains"], json::array({"web"}));
  EXPECT_EQ(document["needs_consolidation"], json::array({"db"}));
  EXPECT_EQ(document.size(), 3u);

  const json empty =
      workflows::snapshot_report_json(workflows::build_snapshot_report({}, hours(72), now));
  // With no snapshots the three keys are still there, each holding an empty array.
  EXPECT_EQ(empty, (json{{"objects", json::array()},
                         {"deep_chains", json::array()},
                         {"needs_consolidation", json::array()}}));
}

}  // namespace
