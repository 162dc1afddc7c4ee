// The report's model: the rows oldest first, their marks against the limit, the summary's
// counts and lists, and whether the report needs attention.
#include "workflows/snapshot_report.h"

#include <gtest/gtest.h>

#include "support/snapshot_records.h"

namespace {

using namespace std::chrono;
using testbed::vm_snapshots;
using workflows::AgeMark;

const auto kReportNow = sys_days(year(2026) / 12 / 17) + hours(12);  // 2026-12-17T12:00:00Z

std::vector<vcenter::VmSnapshots> inventory() {
  return {
      vm_snapshots("a", {{"a-root", "2026-12-10T12:00:00Z", 0, 1000},
                         {"a-child", "2026-12-17T13:00:00+02:00", 1, std::nullopt}}),
      vm_snapshots("b", {{"b-1", "2026-12-01T12:00:00Z", 0, 10},
                         {"b-2", "2026-12-15T12:00:00Z", 1, 20},
                         {"b-3", "2026-12-14T11:59:59Z", 2, 30},
                         {"b-4", "2026-12-14T12:00:00Z", 3, 40}}),
      vm_snapshots("c", {}, /*needs_consolidation=*/true),
      vm_snapshots("d", {{"d-odd", "yesterday", 0, 5}}, /*needs_consolidation=*/true),
      vm_snapshots("e", {{"e-same", "2026-12-10T12:00:00Z", 0, 1}}),
  };
}

TEST(SnapshotReport, RowsOldestFirstMarkedAgainstTheLimit) {
  const auto report = workflows::build_snapshot_report(inventory(), hours(72), kReportNow);
  const struct {
    const char* name;
    std::int64_t age;
    AgeMark mark;
  } expected[] = {
      {"b-1", 16 * 86400, AgeMark::far_over},  // beyond three times the limit
      {"a-root", 7 * 86400, AgeMark::over},    // equal times keep inventory order
      {"e-same", 7 * 86400, AgeMark::over},
      {"b-3", 3 * 86400 + 1, AgeMark::over},  // a second over the limit
      {"b-4", 3 * 86400, AgeMark::within},    // exactly at the limit is within it
      {"b-2", 2 * 86400, AgeMark::within},
      {"a-child", 3600, AgeMark::within},  // its offset read
      {"d-odd", 0, AgeMark::within},       // not a time: last, age 0
  };
  ASSERT_EQ(report.rows.size(), std::size(expected));
  for (std::size_t i = 0; i < report.rows.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(report.rows[i].name, expected[i].name);
    EXPECT_EQ(report.rows[i].age.count(), expected[i].age);
    EXPECT_EQ(report.rows[i].mark, expected[i].mark);
  }
  EXPECT_EQ(report.rows[4].vm, "b");
  EXPECT_EQ(report.rows[4].level, 3);
  EXPECT_EQ(report.rows[4].id.value, "b-snap-4");
  EXPECT_FALSE(report.rows[7].created);
  EXPECT_EQ(report.rows[7].created_text, "yesterday");
  // A limit an hour longer than its age takes a row back within it.
  EXPECT_EQ(
      workflows::build_snapshot_report(inventory(), hours(24 * 7 + 1), kReportNow).rows[1].mark,
      AgeMark::within);
}

TEST(SnapshotReport, SummaryCountsSizesDeepChainsAndConsolidation) {
  const auto report = workflows::build_snapshot_report(inventory(), hours(72), kReportNow);
  EXPECT_EQ(report.vms_with_snapshots, 4u);  // c holds none
  EXPECT_EQ(report.total_size, 1000u + 10 + 20 + 30 + 40 + 5 + 1);
  EXPECT_EQ(report.unknown_sizes, 1u);
  EXPECT_EQ(report.deep_chains, (std::vector<std::pair<std::string, int>>{{"b", 4}}));
  EXPECT_EQ(report.needs_consolidation, (std::vector<std::string>{"c", "d"}));

  // A chain of three is not deep; nothing at all gives an empty report.
  const auto three =
      workflows::build_snapshot_report({vm_snapshots("x", {{"1", "2026-12-17T11:00:00Z", 0},
                                                           {"2", "2026-12-17T11:00:00Z", 1},
                                                           {"3", "2026-12-17T11:00:00Z", 2}})},
                                       hours(72), kReportNow);
  EXPECT_TRUE(three.deep_chains.empty());
  const auto none = workflows::build_snapshot_report({}, hours(72), kReportNow);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.vms_with_snapshots, 0u);
}

TEST(SnapshotReport, AttentionWhenOverTheLimitOrConsolidationIsNeeded) {
  const auto fresh = vm_snapshots("f", {{"new", "2026-12-17T11:00:00Z"}});
  const auto old = vm_snapshots("o", {{"old", "2026-12-13T11:00:00Z"}});
  const auto consolidate = vm_snapshots("c", {}, true);
  const struct {
    const char* what;
    std::vector<vcenter::VmSnapshots> vms;
    bool attention;
  } cases[] = {
      {"nothing", {}, false},
      {"fresh only", {fresh}, false},
      {"one over the limit", {fresh, old}, true},
      {"consolidation without snapshots", {consolidate}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        workflows::needs_attention(workflows::build_snapshot_report(c.vms, hours(72), kReportNow)),
        c.attention)
        << c.what;
  }
}

}  // namespace
