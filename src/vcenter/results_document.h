#pragma once
// The one JSON document of a run that asks for one: which operation ran, whether it was a
// dry run, one object per VM or host in the order handled, and the totals.
//   {"action": KEY, "dry_run": bool, "objects": [...], "summary": {"succeeded": N,
//    "failed": M}}
// Every name and text is written without loss, invalid UTF-8 included (base::json_string).
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "vcenter/outcome_log.h"
#include "vcenter/records.h"

namespace vcenter {

// Members that an operation adds to object `index`, after its own.
using ObjectMembers = std::function<void(base::JsonWriter& writer, std::size_t index)>;
// Members that an operation adds to the document, after the summary.
using DocumentMembers = std::function<void(base::JsonWriter& writer)>;

struct DocumentParts {
  std::string_view action;  // the operation's key
  bool dry_run = false;
  std::span<const ObjectRecord> objects;
  // Warnings that belong to no listed object; written as "warnings" when there are any.
  std::span<const LooseWarning> warnings = {};
  ObjectMembers object_members = {};
  DocumentMembers document_members = {};
};

// Each object: "name", "ok", "error" when it failed, "produced" and "warnings" when not
// empty, then object_members. Indented by two blanks, ending with a line break.
std::string results_document(const DocumentParts& parts);

// One ok object per VM, for a listing; its vm_info keys come from vm_info_members.
std::vector<ObjectRecord> vm_objects(const std::vector<VmInfo>& vms);
// "power_state", "ip_addresses", "tools_status", "guest_os" of vms[index].
ObjectMembers vm_info_members(const std::vector<VmInfo>& vms);

// The tree of `records` (tree order, as listed) as an array of nested objects, each with
// "name", "description", "create_time" (local ISO 8601 with offset), "memory", "id",
// "level" and "children".
void write_snapshot_tree(base::JsonWriter& writer, std::span<const SnapshotInfo> records);

}  // namespace vcenter
