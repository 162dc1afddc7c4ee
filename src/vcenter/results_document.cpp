/*
 * Turns the records of a run into one JSON text, written front to back through a single
 * JsonWriter, so the order of the calls is the order of the members. The caller's hooks run while
 * the object or document they extend is still open, which puts their members inside it. Snapshot
 * trees arrive as a flat depth-first list and are nested again by recursion on their levels.
 */
#include "vcenter/results_document.h"

#include "base/local_time.h"

namespace vcenter {
namespace {

void write_object(base::JsonWriter& writer, const ObjectRecord& object) {
  writer.member("name", object.name);
  writer.member_flag("ok", object.ok);
  if (!object.ok) writer.member("error", object.error);
  if (!object.produced.empty()) writer.member("produced", object.produced);
  if (!object.warnings.empty()) writer.member_texts("warnings", object.warnings);
}

// The nodes from records[i] on that are below a node of level `depth - 1` (all that are
// left at depth 0); gives the index after them. A level that skips one still nests below
// the node before it, so no record is lost.
std::size_t write_nodes(base::JsonWriter& writer, std::span<const SnapshotInfo> records,
                        std::size_t i, int depth) {
  writer.begin_array();
  // For levels 0, 1, 1, 0 the call at depth 1 takes records 1 and 2, stops at record 3 and returns
  // 3, where the outer loop goes on.
  while (i < records.size() && (depth == 0 || records[i].level >= depth)) {
    const SnapshotInfo& node = records[i];
    writer.begin_object();
    writer.member("name", node.name);
    writer.member("description", node.description);
    writer.member("create_time", base::local_iso_time(node.create_time));
    writer.member_flag("memory", node.memory);
    writer.member("id", node.id.value);
    writer.member_number("level", node.level);
    writer.key("children");
    // Uses the node's own level, not depth + 1: for levels 0, 2, 2 both last nodes stay siblings
    // instead of the third nesting below the second.
    i = write_nodes(writer, records, i + 1, node.level + 1);
    writer.end_object();
  }
  writer.end_array();
  return i;
}

}  // namespace

std::string results_document(const DocumentParts& parts) {
  base::JsonWriter writer;
  writer.begin_object();
  writer.member("action", parts.action);
  writer.member_flag("dry_run", parts.dry_run);
  writer.key("objects");
  writer.begin_array();
  std::int64_t succeeded = 0;
  for (std::size_t i = 0; i < parts.objects.size(); ++i) {
    const ObjectRecord& object = parts.objects[i];
    if (object.ok) ++succeeded;
    writer.begin_object();
    write_object(writer, object);
    // The index is the position in parts.objects, so a hook's own data must be in the same order.
    if (parts.object_members) parts.object_members(writer, i);
    writer.end_object();
  }
  writer.end_array();
  if (!parts.warnings.empty()) {
    writer.key("warnings");
    writer.begin_array();
    for (const LooseWarning& warning : parts.warnings) {
      writer.begin_object();
      if (!warning.object.empty()) writer.member("object", warning.object);
      writer.member("text", warning.text);
      writer.end_object();
    }
    writer.end_array();
  }
  writer.key("summary");
  writer.begin_object();
  writer.member_number("succeeded", succeeded);
  // Cast before subtracting to stay in signed numbers: 5 objects with 3 succeeded give 2.
  writer.member_number("failed", static_cast<std::int64_t>(parts.objects.size()) - succeeded);
  writer.end_object();
  if (parts.document_members) parts.document_members(writer);
  writer.end_object();
  return writer.document();
}

std::vector<ObjectRecord> vm_objects(const std::vector<VmInfo>& vms) {
  std::vector<ObjectRecord> objects;
  objects.reserve(vms.size());
  for (const VmInfo& vm : vms) objects.push_back({.name = vm.name, .ok = true});
  return objects;
}

// Holds `vms` by reference, so the vector must outlive the returned function. An index past its
// end throws std::out_of_range.
ObjectMembers vm_info_members(const std::vector<VmInfo>& vms) {
  return [&vms](base::JsonWriter& writer, std::size_t index) {
    const VmInfo& vm = vms.at(index);
    writer.member("power_state", vm.power_state);
    writer.member_texts("ip_addresses", vm.ip_addresses);
    writer.member("tools_status", vm.tools_status);
    writer.member("guest_os", vm.guest_os);
  };
}

void write_snapshot_tree(base::JsonWriter& writer, std::span<const SnapshotInfo> records) {
  write_nodes(writer, records, 0, 0);
}

}  // namespace vcenter
