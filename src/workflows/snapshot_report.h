#pragma once
// The snapshot report: every snapshot of the inventory as a row, oldest first, judged
// against an age limit, and what the summary below the rows says.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vcenter/vm_snapshots.h"
#include "vsphere/moref.h"

namespace workflows {

// The limit when none is given.
inline constexpr std::chrono::seconds kDefaultMaxAge = std::chrono::hours(72);

// How a row's age compares with the limit: within it, older, or older than three times it.
enum class AgeMark { within, over, far_over };

struct ReportRow {
  std::string vm;
  std::string name;
  vsphere::MoRef id;
  int level = 0;
  // When vCenter says it was taken; none when its text is not a time (then `created_text`
  // holds it, the age is 0 and the row sorts last).
  std::optional<std::chrono::system_clock::time_point> created;
  std::string created_text;
  std::chrono::seconds age{0};
  std::optional<std::uint64_t> size;
  bool memory = false;
  bool quiesced = false;
  AgeMark mark = AgeMark::within;
  bool over_limit() const { return mark != AgeMark::within; }
};

struct SnapshotReport {
  std::chrono::seconds max_age = kDefaultMaxAge;
  std::vector<ReportRow> rows;  // oldest first; equal times in inventory and tree order
  std::size_t vms_with_snapshots = 0;
  std::uint64_t total_size = 0;   // of the known sizes
  std::size_t unknown_sizes = 0;  // rows without one
  // VMs whose snapshot chain is deeper than three (a snapshot at level 3 or below), and
  // their deepest chain; in inventory order.
  std::vector<std::pair<std::string, int>> deep_chains;
  std::vector<std::string> needs_consolidation;  // with or without snapshots, inventory order
};

// The chain depth from which a VM is named in the summary.
inline constexpr int kDeepChain = 4;

SnapshotReport build_snapshot_report(const std::vector<vcenter::VmSnapshots>& vms,
                                     std::chrono::seconds max_age,
                                     std::chrono::system_clock::time_point now);

// Worth an administrator's attention: a snapshot over the limit, or a VM that needs
// consolidation.
bool needs_attention(const SnapshotReport& report);

}  // namespace workflows
