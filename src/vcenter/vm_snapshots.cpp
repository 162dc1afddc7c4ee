/*
 * Reads the VMs in one pass and keeps those with snapshots or a need for consolidation.
 * read_vm_snapshots filters by name and hands each object to make_vm_snapshots, which joins the
 * snapshot tree with the sizes from the file layout by the snapshot's reference value.
 */
#include "vcenter/vm_snapshots.h"

#include <array>
#include <cstring>

#include "vcenter/snapshot_sizes.h"
#include "vcenter/snapshot_tree.h"

namespace vcenter {
namespace {

// Positions in vm_snapshot_paths().
enum SnapshotPath {
  kVmName,
  kVmSnapshot,
  kVmLayoutEx,
  kVmPowerState,
  kVmConsolidation,
  kVmPathCount
};

std::string power_state_of(pugi::xml_node val) {
  if (!val) return "Unknown";
  std::string text = val.text().get();
  // Keeps what follows the last dot; text without a dot is left as it is.
  if (auto dot = text.rfind('.'); dot != std::string::npos) text.erase(0, dot + 1);
  return text;
}

}  // namespace

const std::vector<std::string>& vm_snapshot_paths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> in_order(kVmPathCount);
    in_order[kVmName] = "name";
    in_order[kVmSnapshot] = "snapshot";
    in_order[kVmLayoutEx] = "layoutEx";
    in_order[kVmPowerState] = "runtime.powerState";
    in_order[kVmConsolidation] = "runtime.consolidationNeeded";
    return in_order;
  }();
  return paths;
}

std::optional<VmSnapshots> make_vm_snapshots(const vsphere::ObjectContent& vm) {
  std::array<pugi::xml_node, kVmPathCount> values;
  vm.properties(vm_snapshot_paths(), values);
  // An unset property gives empty text and so counts as false.
  const bool consolidate = std::strcmp(values[kVmConsolidation].text().get(), "true") == 0;
  if (!values[kVmSnapshot] && !consolidate) return std::nullopt;
  VmSnapshots record;
  record.name = values[kVmName].text().get();
  record.power_state = power_state_of(values[kVmPowerState]);
  record.needs_consolidation = consolidate;
  if (values[kVmSnapshot]) {
    std::unordered_map<std::string, std::uint64_t> sizes;
    // Without a layout the map stays empty, and the snapshots are kept with no size.
    if (values[kVmLayoutEx]) sizes = snapshot_sizes(read_file_layout(values[kVmLayoutEx]));
    for (SnapshotInfo& info : walk_snapshot_tree(values[kVmSnapshot])) {
      std::optional<std::uint64_t> size;
      if (auto found = sizes.find(info.id.value); found != sizes.end()) size = found->second;
      // The size look-up has to come first, because info is moved from here.
      record.snapshots.push_back({std::move(info), size});
    }
  }
  // Catches a snapshot property that is set but whose walk yields no entries.
  if (record.snapshots.empty() && !consolidate) return std::nullopt;
  return record;
}

std::vector<VmSnapshots> read_vm_snapshots(Session& session,
                                           const std::optional<std::set<std::string>>& only) {
  std::vector<VmSnapshots> vms;
  // read_every starts over after a session renewal only if no object was visited yet, so a repeat
  // cannot add a VM twice.
  vsphere::read_every(session.soap, session.content, "VirtualMachine", vm_snapshot_paths(),
                      [&](const vsphere::ObjectContent& object) {
                        // Checked before the record is built, so other VMs cost no tree walk. An
                        // empty set lets no VM through, unlike an absent one.
                        if (only && !only->contains(object.property("name").text().get())) {
                          return;
                        }
                        if (auto vm = make_vm_snapshots(object)) vms.push_back(std::move(*vm));
                      });
  return vms;
}

}  // namespace vcenter
