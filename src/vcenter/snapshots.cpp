// Snapshot operations of the manager: listing, the names several VMs share, and
// create / restore / delete / delete all, each with its _multiple twin.
#include <algorithm>
#include <map>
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

// The order of the placeholders is a contract with the code below: `success` is filled from the
// list that opens each TaskPlan, `opening` from the list handed to run_twin. Here both start with
// the snapshot's name.
constexpr OperationTexts kCreate{
    .key = "create_snapshot",
    .wait_name = "Creating snapshot",
    .success = "<green>Snapshot '{}' created successfully for VM '{}'</green>",
    .failure = "<red>Failed to create snapshot: </red><yellow>{}</yellow>",
    .error = "<red>Error creating snapshot: </red><yellow>{}</yellow>",
    .opening = "<blue>Creating snapshot '{}' for {} VM(s)...</blue>",
    .per_object = "<yellow>Creating snapshot for VM: </yellow><cyan>{}</cyan>",
};
// The placeholders run the other way round from kCreate: the VM comes first in `success` and the
// count first in `opening`, so plan_restore and restore_snapshot_multiple pass their values in
// that order.
constexpr OperationTexts kRestore{
    .key = "restore_snapshot",
    .wait_name = "Restoring snapshot",
    .success = "<green>VM '{}' restored to snapshot '{}'</green>",
    .failure = "<red>Failed to restore snapshot: </red><yellow>{}</yellow>",
    .error = "<red>Error restoring snapshot: </red><yellow>{}</yellow>",
    .opening = "<blue>Restoring {} VM(s) to snapshot '{}'...</blue>",
    .per_object = "<yellow>Restoring VM: </yellow><cyan>{}</cyan>",
};
// Shared by deletion by name and by reference. delete_snapshots_by_ref uses `per_object` itself
// and leaves `opening` out.
constexpr OperationTexts kDeleteSnapshot{
    .key = "delete_snapshot",
    .wait_name = "Deleting snapshot",
    .success = "<green>Snapshot '{}' deleted successfully from VM '{}'</green>",
    .failure = "<red>Failed to delete snapshot: </red><yellow>{}</yellow>",
    .error = "<red>Error deleting snapshot: </red><yellow>{}</yellow>",
    .opening = "<blue>Deleting snapshot '{}' from {} VM(s)...</blue>",
    .per_object = "<yellow>Deleting snapshot from VM: </yellow><cyan>{}</cyan>",
};
// No snapshot name is involved, so `success` takes the VM alone and `opening` the count alone.
constexpr OperationTexts kDeleteAll{
    .key = "delete_all_snapshots",
    .wait_name = "Deleting all snapshots",
    .success = "<green>All snapshots deleted successfully from VM '{}'</green>",
    .failure = "<red>Failed to delete all snapshots: </red><yellow>{}</yellow>",
    .error = "<red>Error deleting all snapshots: </red><yellow>{}</yellow>",
    .opening = "<blue>Deleting all snapshots from {} VM(s)...</blue>",
    .per_object = "<yellow>Deleting all snapshots from VM: </yellow><cyan>{}</cyan>",
};

// Only its failures are reported: not found, and an error on the way.
constexpr OperationTexts kList{
    .key = "list_snapshots",
    .error = "<red>Error listing snapshots: </red><yellow>{}</yellow>",
};

// The VM's snapshot forest in tree order, or nothing when its `snapshot` is unset.
std::optional<std::vector<SnapshotInfo>> read_tree(Session& session, const ManagedObject& vm) {
  // Stays nullopt unless the reader hands over an object whose `snapshot` property is present.
  // Errors are not caught here; they pass to the caller.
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

// The elements are pushed in the order name, description, memory, quiesce, which must stay as it
// is because the request's schema is a sequence.
std::vector<vsphere::Arg> create_snapshot_args(const std::string& name,
                                               const std::optional<std::string>& description,
                                               bool memory, bool quiesce) {
  std::vector<vsphere::Arg> args{vsphere::Arg::text("name", name)};
  if (description) args.push_back(vsphere::Arg::text("description", *description));
  args.push_back(vsphere::Arg::boolean("memory", memory));
  args.push_back(vsphere::Arg::boolean("quiesce", quiesce));
  return args;
}

// Problems are reported and not thrown: an unknown VM, a VM without snapshots and a failed read
// all return an empty list, so a caller can tell them apart only by what was reported.
std::vector<SnapshotInfo> VCenterSnapshotManager::list_snapshots(const std::string& vm_name) {
  std::vector<SnapshotInfo> snapshots;
  try {
    std::optional<ManagedObject> vm = find_vm(*this, vm_name);
    if (!vm) {
      report(*this, vm_not_found(kList, vm_name));
      return snapshots;
    }
    std::optional<std::vector<SnapshotInfo>> tree = read_tree(session(), *vm);
    // An unset property and a list without nodes count as the same thing; the null test must come
    // first, as it guards the dereference.
    if (!tree || tree->empty()) {
      reporter().warning({.object = vm_name,
                          .text = "no snapshots",
                          .line = {"<yellow>VM '{}' has no snapshots</yellow>", {vm_name}}});
      return snapshots;
    }
    snapshots = std::move(*tree);
  } catch (const std::exception& failure) {
    // `snapshots` is filled only by the last statement of the try block, so after a failed look-up
    // or read the list returned is still empty.
    report(*this, failed(kList, vm_name, failure.what()));
  }
  return snapshots;
}

// Starts from the first VM's distinct names and strikes out those that each further VM lacks. With
// trees A, B, A and then B, C, `common` goes from {A, B} to {B}. A VM whose list comes back empty,
// even through a failed read, empties the result.
std::vector<std::string> VCenterSnapshotManager::get_common_snapshots(
    const std::vector<std::string>& vm_names) {
  std::vector<std::string> common;  // in the first VM's tree order
  if (vm_names.empty()) return common;
  for (const SnapshotInfo& snapshot : list_snapshots(vm_names.front())) {
    // One tree may hold the same name several times; only its first occurrence is kept, which also
    // fixes its place in the order.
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

// Reads the tree afresh on each call and does not catch errors, unlike list_snapshots. Names need
// not be unique within a VM: the first match in pre-order wins, so a parent is found before a
// descendant of the same name.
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

namespace {

// Nothing is sent to vCenter while the plan is built. It pairs the values for the success line
// with a step that looks the VM up and starts the task when it is run.
TaskPlan plan_create(VCenterSnapshotManager& manager, const std::string& vm_name,
                     const std::string& snapshot_name,
                     const std::optional<std::string>& description, bool memory, bool quiesce) {
  return {
      {snapshot_name, vm_name},
      [&manager, vm_name,
       args = create_snapshot_args(snapshot_name, description, memory, quiesce)] {
        std::optional<ManagedObject> vm = find_vm(manager, vm_name);
        // `decided` carries a final outcome, so no task is started for a VM that was not found;
        // `with` below carries the task to follow.
        if (!vm) return Started::decided(vm_not_found(kCreate, vm_name));
        return Started::with(start_task(manager.session(), "CreateSnapshot_Task", vm->ref, args));
      }};
}

// Restore and delete act on the snapshot object of the first node of that name.
Started start_on_snapshot(VCenterSnapshotManager& manager, const OperationTexts& texts,
                          const std::string& vm_name, const std::string& snapshot_name,
                          std::string_view method, const std::vector<vsphere::Arg>& args) {
  // Two look-ups come before the task, the VM by name and then the snapshot in its current tree,
  // and a miss in either ends the operation with an outcome of its own. `texts` selects whose
  // wording that outcome uses.
  std::optional<ManagedObject> vm = find_vm(manager, vm_name);
  if (!vm) return Started::decided(vm_not_found(texts, vm_name));
  std::optional<SnapshotInfo> snapshot = manager._find_snapshot_by_name(*vm, snapshot_name);
  if (!snapshot) {
    return Started::decided(
        not_found(texts, vm_name, "snapshot '" + snapshot_name + "' not found",
                  {"<red>Snapshot '{}' not found in VM '{}'</red>", {snapshot_name, vm_name}}));
  }
  // The task is called on the snapshot's reference, not on the VM's.
  return Started::with(start_task(manager.session(), method, snapshot->id, args));
}

// The values for the success line are VM, then snapshot, as kRestore words it;
// plan_delete_snapshot has them the other way round. Both names are copied into the step because
// it outlives this call.
TaskPlan plan_restore(VCenterSnapshotManager& manager, const std::string& vm_name,
                      const std::string& snapshot_name) {
  return {{vm_name, snapshot_name}, [&manager, vm_name, snapshot_name] {
            return start_on_snapshot(manager, kRestore, vm_name, snapshot_name,
                                     "RevertToSnapshot_Task", {});
          }};
}

// `remove_children` is passed on unchanged as the request's `removeChildren`: true takes the whole
// subtree below the snapshot with it, false removes this snapshot alone.
TaskPlan plan_delete_snapshot(VCenterSnapshotManager& manager, const std::string& vm_name,
                              const std::string& snapshot_name, bool remove_children) {
  return {{snapshot_name, vm_name}, [&manager, vm_name, snapshot_name, remove_children] {
            return start_on_snapshot(manager, kDeleteSnapshot, vm_name, snapshot_name,
                                     "RemoveSnapshot_Task",
                                     {vsphere::Arg::boolean("removeChildren", remove_children)});
          }};
}

// A name never decides which snapshot goes: the reference does, so that a snapshot of the
// same name elsewhere in the tree is left alone.
Outcome run_delete_by_ref(VCenterSnapshotManager& manager, const SnapshotTarget& target) {
  // There is no look-up of VM or snapshot here: `target.vm` and `target.name` serve the messages,
  // and `target.id` alone picks the object. A reference that no longer exists therefore shows up
  // as an error of the call and not as a "not found" outcome.
  return run_task_steps(manager, kDeleteSnapshot, target.vm, {target.name, target.vm}, [&] {
    return Started::with(start_task(manager.session(), "RemoveSnapshot_Task", target.id,
                                    {vsphere::Arg::boolean("removeChildren", false)}));
  });
}

// "VM / snapshot", numbered when the same pair came before.
std::string result_key(const SnapshotTarget& target, std::map<std::string, int>& seen) {
  // The count is kept per plain key in `seen`, which must be the same map for the whole run. Two
  // targets "vm1" and "base" give "vm1 / base" and then "vm1 / base (2)".
  std::string key = target.vm + " / " + target.name;
  const int count = ++seen[key];
  return count == 1 ? key : key + " (" + std::to_string(count) + ")";
}

// Called on the VM itself, so the tree is not read first and a VM without snapshots is not treated
// specially here.
TaskPlan plan_delete_all(VCenterSnapshotManager& manager, const std::string& vm_name) {
  return {{vm_name}, [&manager, vm_name] {
            std::optional<ManagedObject> vm = find_vm(manager, vm_name);
            if (!vm) return Started::decided(vm_not_found(kDeleteAll, vm_name));
            return Started::with(start_task(manager.session(), "RemoveAllSnapshots_Task", vm->ref));
          }};
}

}  // namespace

// Builds one plan and runs it to its outcome, of which only `ok` is returned; the reason for a
// failure reaches the user through the reporter. The other single operations below work the same
// way.
bool VCenterSnapshotManager::create_snapshot(const std::string& vm_name,
                                             const std::string& snapshot_name,
                                             const std::optional<std::string>& description,
                                             bool memory, bool quiesce) {
  return run_plan(*this, kCreate, vm_name,
                  plan_create(*this, vm_name, snapshot_name, description, memory, quiesce))
      .ok;
}

bool VCenterSnapshotManager::restore_snapshot(const std::string& vm_name,
                                              const std::string& snapshot_name) {
  return run_plan(*this, kRestore, vm_name, plan_restore(*this, vm_name, snapshot_name)).ok;
}

bool VCenterSnapshotManager::delete_snapshot(const std::string& vm_name,
                                             const std::string& snapshot_name,
                                             bool remove_children) {
  return run_plan(*this, kDeleteSnapshot, vm_name,
                  plan_delete_snapshot(*this, vm_name, snapshot_name, remove_children))
      .ok;
}

bool VCenterSnapshotManager::delete_all_snapshots(const std::string& vm_name) {
  return run_plan(*this, kDeleteAll, vm_name, plan_delete_all(*this, vm_name)).ok;
}

// Uses the same plan_create as the single operation, one plan per VM name, so both look up, start
// and word things alike. The lambda may capture by reference because run_twin returns its Results
// before the parameters go out of scope.
Results VCenterSnapshotManager::create_snapshot_multiple(
    const std::vector<std::string>& vm_names, const std::string& snapshot_name,
    const std::optional<std::string>& description, bool memory, bool quiesce) {
  return run_twin(*this, kCreate, {snapshot_name, count_text(vm_names)}, vm_names,
                  [&](const std::string& vm_name) {
                    return plan_create(*this, vm_name, snapshot_name, description, memory, quiesce);
                  });
}

Results VCenterSnapshotManager::restore_snapshot_multiple(const std::vector<std::string>& vm_names,
                                                          const std::string& snapshot_name) {
  // The count comes before the snapshot's name here, matching the placeholders of kRestore's
  // opening.
  return run_twin(
      *this, kRestore, {count_text(vm_names), snapshot_name}, vm_names,
      [&](const std::string& vm_name) { return plan_restore(*this, vm_name, snapshot_name); });
}

// The snapshot is looked up by name in each VM's own tree, so a VM that lacks it gets a "not
// found" outcome of its own.
Results VCenterSnapshotManager::delete_snapshot_multiple(const std::vector<std::string>& vm_names,
                                                         const std::string& snapshot_name,
                                                         bool remove_children) {
  return run_twin(*this, kDeleteSnapshot, {snapshot_name, count_text(vm_names)}, vm_names,
                  [&](const std::string& vm_name) {
                    return plan_delete_snapshot(*this, vm_name, snapshot_name, remove_children);
                  });
}

// Runs strictly in the order of `targets`, whatever `parallel` says, since each outcome is
// complete before the next removal begins. An empty list gives empty Results.
Results VCenterSnapshotManager::delete_snapshots_by_ref(
    const std::vector<SnapshotTarget>& targets) {
  Results results;
  std::map<std::string, int> seen;
  for (const SnapshotTarget& target : targets) {
    reporter().progress(
        Progress::shown(target.vm, kDeleteSnapshot.key, {kDeleteSnapshot.per_object, {target.vm}}));
    Outcome outcome = run_delete_by_ref(*this, target);
    // The key is made once per target, because each call to result_key raises the count. Without
    // the numbering, two snapshots of one name on the same VM would share a key.
    results.set(result_key(target, seen), outcome.ok, std::move(outcome.reason));
  }
  return results;
}

// One RemoveAllSnapshots_Task per VM, planned by plan_delete_all; there is no snapshot name to
// pass, so the opening gets the count alone.
Results VCenterSnapshotManager::delete_all_snapshots_multiple(
    const std::vector<std::string>& vm_names) {
  return run_twin(*this, kDeleteAll, {count_text(vm_names)}, vm_names,
                  [&](const std::string& vm_name) { return plan_delete_all(*this, vm_name); });
}

}  // namespace vcenter
