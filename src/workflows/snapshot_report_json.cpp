/*
 * Turns the report into a JSON document with the rows in report order, ages in whole seconds and
 * sizes in bytes, or null where the size is unknown.
 */
#include "workflows/snapshot_report_json.h"

#include "base/local_time.h"

namespace workflows {

nlohmann::json snapshot_report_json(const SnapshotReport& report) {
  // Made an array explicitly: a default json value is null, which an empty report would then show
  // instead of [].
  nlohmann::json objects = nlohmann::json::array();
  for (const ReportRow& row : report.rows) {
    objects.push_back({
        {"vm", row.vm},
        {"name", row.name},
        {"id", row.id.value},
        {"created", row.created ? base::local_iso_time(*row.created) : row.created_text},
        {"age", row.age.count()},
        {"size", row.size ? nlohmann::json(*row.size) : nlohmann::json(nullptr)},
        {"memory", row.memory},
        {"quiesced", row.quiesced},
        {"level", row.level},
        {"over_limit", row.over_limit()},
    });
  }
  nlohmann::json deep = nlohmann::json::array();
  // Keeps the VM's name and drops the depth.
  for (const auto& [vm, depth] : report.deep_chains) deep.push_back(vm);
  return {{"objects", std::move(objects)},
          {"deep_chains", std::move(deep)},
          {"needs_consolidation", report.needs_consolidation}};
}

}  // namespace workflows
