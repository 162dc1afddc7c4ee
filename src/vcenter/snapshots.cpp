// Snapshot operations of the manager: listing, the names several VMs share, and
// create / restore / delete / delete all, each with its _multiple twin.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "vcenter/snapshot_manager.h"
#include "vcenter/snapshot_requests.h"
#include "vcenter/snapshot_tree.h"
#include "vcenter/task_steps.h"
#include "vcenter/twins.h"
#include "vsphere/property_reader.h"
#include "vsphere/soap_client.h"

namespace vcenter {
namespace {

constexpr OperationTexts kCreate{
    .wait_name = "Creating snapshot",
    .success = "<green>Snapshot '{}' created successfully for VM '{}'</green>",
    .failure = "<red>Failed to create snapshot: </red><yellow>{}</yellow>",
    .error = "<red>Error creating snapshot: </red><yellow>{}</yellow>",
    .opening = "<blue>Creating snapshot '{}' for {} VM(s)...</blue>",
    .per_object = "<yellow>Creating snapshot for VM: </yellow><cyan>{}</cyan>",
};
constexpr OperationTexts kRestore{
    .wait_name = "Restoring snapshot",
    .success = "<green>VM '{}' restored to snapshot '{}'</green>",
    .failure = "<red>Failed to restore snapshot: </red><yellow>{}</yellow>",
    .error = "<red>Error restoring snapshot: </red><yellow>{}</yellow>",
    .opening = "<blue>Restoring {} VM(s) to snapshot '{}'...</blue>",
    .per_object = "<yellow>Restoring VM: </yellow><cyan>{}</cyan>",
};
constexpr OperationTexts kDeleteSnapshot{
    .wait_name = "Deleting snapshot",
    .success = "<green>Snapshot '{}' deleted successfully from VM '{}'</green>",
    .failure = "<red>Failed to delete snapshot: </red><yellow>{}</yellow>",
    .error = "<red>Error deleting snapshot: </red><yellow>{}</yellow>",
    .opening = "<blue>Deleting snapshot '{}' from {} VM(s)...</blue>",
    .per_object = "<yellow>Deleting snapshot from VM: </yellow><cyan>{}</cyan>",
};
constexpr OperationTexts kDeleteAll{
    .wait_name = "Deleting all snapshots",
    .success = "<green>All snapshots deleted successfully from VM '{}'</green>",
    .failure = "<red>Failed to delete all snapshots: </red><yellow>{}</yellow>",
    .error = "<red>Error deleting all snapshots: </red><yellow>{}</yellow>",
    .opening = "<blue>Deleting all snapshots from {} VM(s)...</blue>",
    .per_object = "<yellow>Deleting all snapshots from VM: </yellow><cyan>{}</cyan>",
};

// The VM's snapshot forest in tree order, or nothing when its `snapshot` is unset.
std::optional<std::vector<SnapshotInfo>> read_tree(Session& session, const ManagedObject& vm) {
  std::optional<std::vector<SnapshotInfo>> tree;
  vsphere::retrieve_objects(session.soap, session.content, {vm.ref}, {"snapshot"},
                            [&](const vsphere::ObjectContent& object) {
                              if (pugi::xml_node val = object.property("snapshot")) {
                                tree = walk_snapshot_tree(val);
                              }
                              return false;
                            });
  return tree;
}

}  // namespace

std::vector<vsphere::Arg> create_snapshot_args(const std::string& name,
                                               const std::optional<std::string>& description,
                                               bool memory, bool quiesce) {
  std::vector<vsphere::Arg> args{vsphere::Arg::text("name", name)};
  if (description) args.push_back(vsphere::Arg::text("description", *description));
  args.push_back(vsphere::Arg::boolean("memory", memory));
  args.push_back(vsphere::Arg::boolean("quiesce", quiesce));
  return args;
}

std::vector<SnapshotInfo> VCenterSnapshotManager::list_snapshots(const std::string& vm_name) {
  std::vector<SnapshotInfo> snapshots;
  reporting_failures(console(), "<red>Error listing snapshots: </red><yellow>{}</yellow>", [&] {
    std::optional<ManagedObject> vm = find_vm_or_report(*this, vm_name);
    if (!vm) return false;
    std::optional<std::vector<SnapshotInfo>> tree = read_tree(session(), *vm);
    if (!tree || tree->empty()) {
      console().styled("<yellow>VM '{}' has no snapshots</yellow>", vm_name);
      return false;
    }
    snapshots = std::move(*tree);
    return true;
  });
  return snapshots;
}

std::vector<std::string> VCenterSnapshotManager::get_common_snapshots(
    const std::vector<std::string>& vm_names) {
  std::vector<std::string> common;  // in the first VM's tree order
  if (vm_names.empty()) return common;
  for (const SnapshotInfo& snapshot : list_snapshots(vm_names.front())) {
    if (std::find(common.begin(), common.end(), snapshot.name) == common.end()) {
      common.push_back(snapshot.name);
    }
  }
  // Once nothing is left, the remaining VMs are not read.
  for (std::size_t i = 1; i < vm_names.size() && !common.empty(); ++i) {
    const std::vector<SnapshotInfo> other = list_snapshots(vm_names[i]);
    std::erase_if(common, [&](const std::string& name) {
      return std::none_of(other.begin(), other.end(),
                          [&](const SnapshotInfo& snapshot) { return snapshot.name == name; });
    });
  }
  return common;
}

std::optional<SnapshotInfo> VCenterSnapshotManager::_find_snapshot_by_name(
    const ManagedObject& vm, const std::string& snapshot_name) {
  std::optional<std::vector<SnapshotInfo>> tree = read_tree(session(), vm);
  if (!tree) return std::nullopt;
  auto found = std::find_if(tree->begin(), tree->end(), [&](const SnapshotInfo& snapshot) {
    return snapshot.name == snapshot_name;
  });
  if (found == tree->end()) return std::nullopt;
  return *found;
}

bool VCenterSnapshotManager::create_snapshot(const std::string& vm_name,
                                             const std::string& snapshot_name,
                                             const std::optional<std::string>& description,
                                             bool memory, bool quiesce) {
  return run_task_steps(*this, kCreate, {snapshot_name, vm_name}, [&] {
    std::optional<ManagedObject> vm = find_vm_or_report(*this, vm_name);
    if (!vm) return Started::decided(false);
    return Started::with(
        start_task(session(), "CreateSnapshot_Task", vm->ref,
                   create_snapshot_args(snapshot_name, description, memory, quiesce)));
  });
}

namespace {

// Restore and delete act on the snapshot object of the first node of that name.
Started start_on_snapshot(VCenterSnapshotManager& manager, const std::string& vm_name,
                          const std::string& snapshot_name, std::string_view method,
                          const std::vector<vsphere::Arg>& args) {
  std::optional<ManagedObject> vm = find_vm_or_report(manager, vm_name);
  if (!vm) return Started::decided(false);
  std::optional<SnapshotInfo> snapshot = manager._find_snapshot_by_name(*vm, snapshot_name);
  if (!snapshot) {
    manager.console().styled("<red>Snapshot '{}' not found in VM '{}'</red>", snapshot_name,
                             vm_name);
    return Started::decided(false);
  }
  return Started::with(start_task(manager.session(), method, snapshot->id, args));
}

}  // namespace

bool VCenterSnapshotManager::restore_snapshot(const std::string& vm_name,
                                              const std::string& snapshot_name) {
  return run_task_steps(*this, kRestore, {vm_name, snapshot_name}, [&] {
    return start_on_snapshot(*this, vm_name, snapshot_name, "RevertToSnapshot_Task", {});
  });
}

bool VCenterSnapshotManager::delete_snapshot(const std::string& vm_name,
                                             const std::string& snapshot_name,
                                             bool remove_children) {
  return run_task_steps(*this, kDeleteSnapshot, {snapshot_name, vm_name}, [&] {
    return start_on_snapshot(*this, vm_name, snapshot_name, "RemoveSnapshot_Task",
                             {vsphere::Arg::boolean("removeChildren", remove_children)});
  });
}

bool VCenterSnapshotManager::delete_all_snapshots(const std::string& vm_name) {
  return run_task_steps(*this, kDeleteAll, {vm_name}, [&] {
    std::optional<ManagedObject> vm = find_vm_or_report(*this, vm_name);
    if (!vm) return Started::decided(false);
    return Started::with(start_task(session(), "RemoveAllSnapshots_Task", vm->ref));
  });
}

Results VCenterSnapshotManager::create_snapshot_multiple(
    const std::vector<std::string>& vm_names, const std::string& snapshot_name,
    const std::optional<std::string>& description, bool memory, bool quiesce) {
  return run_twin(console(), kCreate, {snapshot_name, count_text(vm_names)}, vm_names,
                  [&](const std::string& vm_name) {
                    return create_snapshot(vm_name, snapshot_name, description, memory, quiesce);
                  });
}

Results VCenterSnapshotManager::restore_snapshot_multiple(const std::vector<std::string>& vm_names,
                                                          const std::string& snapshot_name) {
  return run_twin(
      console(), kRestore, {count_text(vm_names), snapshot_name}, vm_names,
      [&](const std::string& vm_name) { return restore_snapshot(vm_name, snapshot_name); });
}

Results VCenterSnapshotManager::delete_snapshot_multiple(const std::vector<std::string>& vm_names,
                                                         const std::string& snapshot_name,
                                                         bool remove_children) {
  return run_twin(console(), kDeleteSnapshot, {snapshot_name, count_text(vm_names)}, vm_names,
                  [&](const std::string& vm_name) {
                    return delete_snapshot(vm_name, snapshot_name, remove_children);
                  });
}

Results VCenterSnapshotManager::delete_all_snapshots_multiple(
    const std::vector<std::string>& vm_names) {
  return run_twin(console(), kDeleteAll, {count_text(vm_names)}, vm_names,
                  [&](const std::string& vm_name) { return delete_all_snapshots(vm_name); });
}

}  // namespace vcenter
