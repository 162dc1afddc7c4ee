/*
 * Turns a finished run into one JSON document. During the run a console reporter wrapped in an
 * outcome log gathers what happens to the objects. Afterwards write() picks the list of objects
 * that fits the last action and passes it to results_document, with callbacks that add members to
 * each object and to the document. Those callbacks hold references into the run record, so the
 * record must stay alive and unchanged until the document is written.
 */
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
  // Recurses into objects and arrays. Object members come out sorted by key, the order in which
  // nlohmann::json keeps them, and a kind without a case of its own is written as null.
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
  // Keyed by name, so when the log holds a name twice the later record wins. Without a log each
  // object starts with its name alone.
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
    // Success drops an error recorded earlier. On failure the pass's reason replaces the recorded
    // error unless that reason is empty: a recorded "timeout" becomes "busy" when the reason is
    // "busy", but stays "timeout" when the reason is "".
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

// The action is copied here because the operation loop later takes it out of args.
JsonDocument::JsonDocument(const Args& args)
    : action_(args.action), dry_run_(args.answers.dry_run) {}

// The log is built on *shown_, so shown_ must be made first. The returned pointer is owned by this
// object and is good only until the next call or its destruction.
vcenter::Reporter* JsonDocument::reporter(terminal::Console& console) {
  shown_ = std::make_unique<vcenter::ConsoleReporter>(console);
  log_ = std::make_unique<vcenter::OutcomeLog>(*shown_);
  return log_.get();
}

namespace {

// The document's objects and what each adds to its own members.
struct Listing {
  std::vector<vcenter::ObjectRecord> objects;
  // Called with a position in `objects`, so whatever it reads from must have the same order and
  // length.
  vcenter::ObjectMembers members;
};

// One object per snapshot, oldest first; one over the age limit counts as failed.
Listing report_listing(const nlohmann::json& snapshots) {
  // A snapshot without "over_limit" counts as within the limit, so its ok is true.
  Listing listing;
  for (const auto& snapshot : snapshots) {
    listing.objects.push_back({.name = snapshot.value("name", std::string()),
                               .ok = !snapshot.value("over_limit", false)});
  }
  // Captures the array by reference: it must be the one inside the run record, not a temporary.
  listing.members = [&snapshots](base::JsonWriter& writer, std::size_t index) {
    for (const auto& [name, value] : snapshots[index].items()) {
      // The name is already in the object record; the other members, "over_limit" among them, are
      // written as they stand.
      if (name == "name") continue;
      writer.key(name);
      write_value(writer, value);
    }
  };
  return listing;
}

// The two listing actions are matched by key first, since they have rows or trees to show instead
// of outcomes. What remains is decided by what the pass left behind: a report without results, or
// else the results.
Listing listing_of(const std::string& action, const workflows::PassResult& pass,
                   const vcenter::OutcomeLog* log) {
  if (action == "list_vms_ips") {
    return {vcenter::vm_objects(pass.vm_rows), vcenter::vm_info_members(pass.vm_rows)};
  }
  if (action == "list") {
    Listing listing;
    for (const auto& [vm, tree] : pass.snapshot_trees) {
      listing.objects.push_back({.name = vm, .ok = true});
    }
    listing.members = [&pass](base::JsonWriter& writer, std::size_t index) {
      writer.key("snapshots");
      vcenter::write_snapshot_tree(writer, pass.snapshot_trees[index].second);
    };
    return listing;
  }
  // A report lists its snapshots; when its removals ran, they are the objects.
  if (pass.report.is_object() && pass.results.entries().empty()) {
    // The lookup on a const json does not check for a missing key, so a report object must hold
    // "objects".
    return report_listing(pass.report["objects"]);
  }
  return {acted_on(pass.results, log), {}};
}

// After the summary: the report's lists, and the failure that ended the run early.
vcenter::DocumentMembers extra_members(const RunRecord& record) {
  // The report's lists are written even when its removals supplied the objects, as this looks only
  // at the report and not at the results.
  return [&record](base::JsonWriter& writer) {
    if (record.pass.report.is_object()) {
      for (const char* list : {"deep_chains", "needs_consolidation"}) {
        writer.key(list);
        write_value(writer, record.pass.report[list]);
      }
    }
    if (record.ending != Ending::completed) writer.member("error", record.error);
  };
}

}  // namespace

void JsonDocument::write(std::ostream& out, const RunRecord& record) const {
  // The last pass's action comes first, then the one given at the start, then an empty string when
  // the run ended with neither.
  const std::string action = record.action.value_or(action_.value_or(""));
  const Listing listing = listing_of(action, record.pass, log_.get());
  const std::vector<vcenter::LooseWarning> loose =
      log_ ? log_->loose_warnings() : std::vector<vcenter::LooseWarning>{};
  out << vcenter::results_document({.action = action,
                                    .dry_run = dry_run_,
                                    .objects = listing.objects,
                                    .warnings = loose,
                                    .object_members = listing.members,
                                    .document_members = extra_members(record)})
      << std::flush;
}

}  // namespace app
