/*
 * Flattens the snapshots of the VMs into rows, marks each against one instant and one limit, and
 * gathers the totals in the same pass. build_snapshot_report sorts the rows as its last step,
 * after the per-VM figures are complete, and needs_attention judges the finished report.
 */
#include "workflows/snapshot_report.h"

#include <algorithm>

#include "base/local_time.h"

namespace workflows {

namespace {

// One snapshot's row: its age against `now` and its mark against the limit.
ReportRow make_row(const std::string& vm_name, const vcenter::SizedSnapshot& snapshot,
                   std::chrono::seconds max_age, std::chrono::system_clock::time_point now) {
  const vcenter::SnapshotInfo& info = snapshot.info;
  ReportRow row;
  row.vm = vm_name;
  row.name = info.name;
  row.id = info.id;
  row.level = info.level;
  if (auto read = base::parse_xsd_time(info.create_time)) row.created = read->seconds;
  row.created_text = info.create_time;
  if (row.created) row.age = std::chrono::floor<std::chrono::seconds>(now - *row.created);
  row.size = snapshot.size;
  row.memory = info.memory;
  row.quiesced = info.quiesced;
  // The wider test comes first, as a far older row passes both. With a limit of 72 hours, 72 is
  // within, 73 and 216 are over, and 217 is far_over.
  if (row.age > 3 * max_age) {
    row.mark = AgeMark::far_over;
  } else if (row.age > max_age) {
    row.mark = AgeMark::over;
  }
  return row;
}

}  // namespace

SnapshotReport build_snapshot_report(const std::vector<vcenter::VmSnapshots>& vms,
                                     std::chrono::seconds max_age,
                                     std::chrono::system_clock::time_point now) {
  SnapshotReport report;
  report.max_age = max_age;
  for (const vcenter::VmSnapshots& vm : vms) {
    // Noted before the skip below, so that a VM without snapshots is still named.
    if (vm.needs_consolidation) report.needs_consolidation.push_back(vm.name);
    if (vm.snapshots.empty()) continue;
    ++report.vms_with_snapshots;
    int deepest = 0;
    for (const vcenter::SizedSnapshot& snapshot : vm.snapshots) {
      // Levels count from 0, so a snapshot at level 3 makes a chain of 4, which reaches
      // kDeepChain.
      deepest = std::max(deepest, snapshot.info.level + 1);
      const ReportRow& row = report.rows.emplace_back(make_row(vm.name, snapshot, max_age, now));
      if (row.size) {
        report.total_size += *row.size;
      } else {
        ++report.unknown_sizes;
      }
    }
    if (deepest >= kDeepChain) report.deep_chains.emplace_back(vm.name, deepest);
  }
  std::stable_sort(report.rows.begin(), report.rows.end(),
                   [](const ReportRow& a, const ReportRow& b) {
                     // Rows without a time go after those with one and count as equal among
                     // themselves, so the stable sort keeps their order.
                     if (!a.created || !b.created) return a.created && !b.created;
                     return *a.created < *b.created;
                   });
  return report;
}

bool needs_attention(const SnapshotReport& report) {
  return !report.needs_consolidation.empty() ||
         std::any_of(report.rows.begin(), report.rows.end(),
                     [](const ReportRow& row) { return row.over_limit(); });
}

}  // namespace workflows
