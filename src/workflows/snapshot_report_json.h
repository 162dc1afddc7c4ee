#pragma once
// The snapshot report as a JSON document's parts.
#include <nlohmann/json.hpp>

#include "workflows/snapshot_report.h"

namespace workflows {

// {"objects": [one per row, oldest first], "deep_chains": [VM names],
//  "needs_consolidation": [VM names]}. Each object holds "vm", "name", "id" (the snapshot's
// reference value), "created" (local ISO 8601 with its offset; vCenter's own text when it
// is not a time), "age" (seconds), "size" (bytes, or null), "memory", "quiesced", "level"
// and "over_limit".
nlohmann::json snapshot_report_json(const SnapshotReport& report);

}  // namespace workflows
