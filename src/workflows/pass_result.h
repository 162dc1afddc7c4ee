#pragma once
// What one pass of an operation came to, for the run's exit status and its JSON document:
// the objects acted on, or what a listing listed.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "base/results.h"
#include "vcenter/records.h"

namespace workflows {

// Copying a pass may allocate; nothing here is moved in a noexcept context.
struct PassResult {                      // NOLINT(bugprone-exception-escape)
  base::Results results;                 // every object acted on, in the order given
  std::vector<vcenter::VmInfo> vm_rows;  // the VM table
  // The snapshot listing: each VM with its tree in tree order.
  std::vector<std::pair<std::string, std::vector<vcenter::SnapshotInfo>>> snapshot_trees;
  nlohmann::json report;   // the snapshot report's document parts (null for other passes)
  bool attention = false;  // a report found something over its limits
};

}  // namespace workflows
