#include "app/json_document.h"

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json_writer.h"
#include "vcenter/results_document.h"

namespace app {

namespace {

// A value of a pass's own parts (the snapshot report), written without loss like the rest.
void write_value(base::JsonWriter& writer, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      writer.begin_object();
      for (const auto& [key, member] : value.items()) {
        writer.key(key);
        write_value(writer, member);
      }
      writer.end_object();
      break;
    case nlohmann::json::value_t::array:
      writer.begin_array();
      for (const auto& element : value) write_value(writer, element);
      writer.end_array();
      break;
    case nlohmann::json::value_t::string:
      writer.text(value.get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::boolean:
      writer.flag(value.get<bool>());
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      writer.number(value.get<std::int64_t>());
      break;
    default:
      writer.null_value();
  }
}

// The objects acted on, in the order given: each with what the reporter recorded of it,
// the pass's flag and reason deciding.
std::vector<vcenter::ObjectRecord> acted_on(const base::Results& results,
                                            const vcenter::OutcomeLog* log) {
  std::unordered_map<std::string, const vcenter::ObjectRecord*> recorded;
  if (log != nullptr) {
    for (const auto& object : log->objects()) recorded[object.name] = &object;
  }
  std::vector<vcenter::ObjectRecord> objects;
  for (const auto& [name, ok] : results.entries()) {
    auto it = recorded.find(name);
    vcenter::ObjectRecord object =
        it != recorded.end() ? *it->second : vcenter::ObjectRecord{.name = name};
    object.ok = ok;
    const std::string& reason = results.reason(name);
    if (ok) {
      object.error.clear();
    } else if (!reason.empty() || object.error.empty()) {
      object.error = reason;
    }
    objects.push_back(std::move(object));
  }
  return objects;
}

}  // namespace

JsonDocument::JsonDocument(const Args& args)
    : action_(args.action), dry_run_(args.answers.dry_run) {}

vcenter::Reporter* JsonDocument::reporter(terminal::Console& console) {
  shown_ = std::make_unique<vcenter::ConsoleReporter>(console);
  log_ = std::make_unique<vcenter::OutcomeLog>(*shown_);
  return log_.get();
}

void JsonDocument::write(std::ostream& out, const RunRecord& record) const {
  const std::optional<std::string> key = record.action ? record.action : action_;
  const std::string action = key.value_or("");
  const workflows::PassResult& pass = record.pass;

  std::vector<vcenter::ObjectRecord> objects;
  vcenter::ObjectMembers members;
  vcenter::DocumentMembers extra;
  if (action == "list_vms_ips") {
    objects = vcenter::vm_objects(pass.vm_rows);
    members = vcenter::vm_info_members(pass.vm_rows);
  } else if (action == "list") {
    for (const auto& [vm, tree] : pass.snapshot_trees) objects.push_back({.name = vm, .ok = true});
    members = [&pass](base::JsonWriter& writer, std::size_t index) {
      writer.key("snapshots");
      vcenter::write_snapshot_tree(writer, pass.snapshot_trees[index].second);
    };
  } else if (pass.report.is_object() && pass.results.entries().empty()) {
    // One object per snapshot, oldest first; one over the age limit counts as failed.
    const nlohmann::json& snapshots = pass.report["objects"];
    for (const auto& snapshot : snapshots) {
      objects.push_back({.name = snapshot.value("name", std::string()),
                         .ok = !snapshot.value("over_limit", false)});
    }
    members = [&snapshots](base::JsonWriter& writer, std::size_t index) {
      for (const auto& [name, value] : snapshots[index].items()) {
        if (name == "name") continue;
        writer.key(name);
        write_value(writer, value);
      }
    };
  } else {
    objects = acted_on(pass.results, log_.get());
  }
  if (pass.report.is_object()) {
    extra = [&pass](base::JsonWriter& writer) {
      for (const char* list : {"deep_chains", "needs_consolidation"}) {
        writer.key(list);
        write_value(writer, pass.report[list]);
      }
    };
  }
  if (record.ending != Ending::completed) {
    auto after = extra;
    extra = [after, &record](base::JsonWriter& writer) {
      if (after) after(writer);
      writer.member("error", record.error);
    };
  }
  const std::vector<vcenter::LooseWarning> loose =
      log_ ? log_->loose_warnings() : std::vector<vcenter::LooseWarning>{};
  out << vcenter::results_document({.action = action,
                                    .dry_run = dry_run_,
                                    .objects = objects,
                                    .warnings = loose,
                                    .object_members = members,
                                    .document_members = extra})
      << std::flush;
}

}  // namespace app
