#include "workflows/snapshot_workflows.h"

#include <algorithm>
#include <ctime>

#include "workflows/pickers.h"
#include "workflows/snapshot_listing.h"
#include "workflows/workflow_steps.h"

namespace workflows {
namespace {

using Manager = vcenter::VCenterSnapshotManager;

struct SnapshotWorkflow {
  Opening opening;
  Confirmation confirmation;
};

constexpr Opening several_vms(const char* heading) {
  return {heading, &select_vm_interactive, true, "<red>No VMs selected</red>",
          "<green>Selected VMs: </green><yellow>{}</yellow>"};
}

// clang-format off
const SnapshotWorkflow kCreate{
    several_vms("<blue>=== Create Snapshot ===</blue>"),
    {"Confirm Creation", "Create snapshot '{}' for {} VM(s)?", "Yes, create now",
     "<yellow>Snapshot creation cancelled</yellow>"}};
const SnapshotWorkflow kRestore{
    several_vms("<blue>=== Restore Snapshot ===</blue>"),
    {"Confirm Restore", "Restore {} VM(s) to snapshot '{}'?", "Yes, restore now",
     "<yellow>Restore operation cancelled</yellow>"}};
const SnapshotWorkflow kDelete{
    several_vms("<blue>=== Delete Snapshot ===</blue>"),
    {"Confirm Deletion", "Delete snapshot '{}' from {} VM(s)?", "Yes, delete now",
     "<yellow>Snapshot deletion cancelled</yellow>"}};
const SnapshotWorkflow kDeleteAll{
    several_vms("<blue>=== Delete All Snapshots ===</blue>"),
    {"Confirm Deletion", "Delete ALL snapshots from {} VM(s)?", "Yes, delete all snapshots",
     "<yellow>All snapshots deletion cancelled</yellow>"}};
// clang-format on
const Opening kListOpening{"<blue>=== List Snapshots ===</blue>", &select_vm_interactive, false,
                           "<red>No VM selected</red>",
                           "<green>Selected VM: </green><yellow>{}</yellow>"};

std::string count_of(const std::vector<std::string>& names) { return std::to_string(names.size()); }

// The snapshot picker and its echo, shared by restore and delete. Empty: ended.
std::optional<std::string> pick_snapshot(Manager& manager, terminal::Dialogs& dialogs,
                                         const std::vector<std::string>& vm_names) {
  auto snapshot = select_snapshot_interactive(manager, dialogs, vm_names);
  if (!snapshot) {
    manager.console().styled("<red>No snapshot selected</red>");
    return std::nullopt;
  }
  manager.console().styled("<green>Selected snapshot: </green><yellow>{}</yellow>", *snapshot);
  return snapshot;
}

// The VMs and then the snapshot, shared by restore and delete. Nothing: ended.
std::optional<SnapshotRequest> open_with_snapshot(Manager& manager, terminal::Dialogs& dialogs,
                                                  const Opening& opening) {
  SnapshotRequest request;
  request.vms = open_workflow(manager, dialogs, opening);
  if (request.vms.empty()) return std::nullopt;
  auto snapshot = pick_snapshot(manager, dialogs, request.vms);
  if (!snapshot) return std::nullopt;
  request.snapshot = std::move(*snapshot);
  return request;
}

bool ticked(const std::vector<std::string>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

std::string default_snapshot_name(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string("Snapshot-") + stamp;
}

std::optional<SnapshotRequest> ask_create_snapshot(Manager& vcenter, terminal::Dialogs& dialogs) {
  SnapshotRequest request;
  request.vms = open_workflow(vcenter, dialogs, kCreate.opening);
  if (request.vms.empty()) return std::nullopt;
  // The default is the moment the dialog opens.
  const auto default_name = default_snapshot_name(std::chrono::system_clock::now());
  const auto name =
      dialogs.text_input("Snapshot Name", "Enter snapshot name:", default_name, false);
  if (!name || name->empty()) {
    vcenter.console().styled("<red>No snapshot name provided</red>");
    return std::nullopt;
  }
  request.snapshot = *name;
  // A cancelled description still goes on, without any description at all.
  request.description = dialogs.text_input(
      "Snapshot Description", "Enter snapshot description (optional):", std::nullopt, false);
  const auto options = dialogs.checkbox_list(
      "Snapshot Options", "Include memory state,quiesce in snapshot?",
      {{"memory", "Include memory"}, {"quiesce", "Quiesce filesystem"}}, terminal::Typing::jumps);
  if (!options) return std::nullopt;
  request.memory = ticked(*options, "memory");
  request.quiesce = ticked(*options, "quiesce");
  if (!confirm(vcenter, dialogs, kCreate.confirmation, {request.snapshot, count_of(request.vms)})) {
    return std::nullopt;
  }
  return request;
}

vcenter::Results run_create_snapshot(Manager& vcenter, const SnapshotRequest& request) {
  return run_one_or_several(
      vcenter, request.vms,
      [&](const std::string& vm) {
        return vcenter.create_snapshot(vm, request.snapshot, request.description, request.memory,
                                       request.quiesce);
      },
      [&](const std::vector<std::string>& vms) {
        return vcenter.create_snapshot_multiple(vms, request.snapshot, request.description,
                                                request.memory, request.quiesce);
      });
}

std::optional<SnapshotRequest> ask_restore_snapshot(Manager& vcenter, terminal::Dialogs& dialogs) {
  auto request = open_with_snapshot(vcenter, dialogs, kRestore.opening);
  if (!request) return std::nullopt;
  if (!confirm(vcenter, dialogs, kRestore.confirmation,
               {count_of(request->vms), request->snapshot})) {
    return std::nullopt;
  }
  return request;
}

vcenter::Results run_restore_snapshot(Manager& vcenter, const SnapshotRequest& request) {
  return run_one_or_several(
      vcenter, request.vms,
      [&](const std::string& vm) { return vcenter.restore_snapshot(vm, request.snapshot); },
      [&](const std::vector<std::string>& vms) {
        return vcenter.restore_snapshot_multiple(vms, request.snapshot);
      });
}

std::optional<SnapshotRequest> ask_delete_snapshot(Manager& vcenter, terminal::Dialogs& dialogs) {
  auto request = open_with_snapshot(vcenter, dialogs, kDelete.opening);
  if (!request) return std::nullopt;
  // "no" and a cancelled question both keep the children.
  request->remove_children =
      dialogs.radio_list(
          "Delete Children", "Delete child snapshots as well?",
          {{"yes", "Yes, delete child snapshots"}, {"no", "No, only delete this snapshot"}},
          terminal::Typing::jumps) == "yes";
  if (!confirm(vcenter, dialogs, kDelete.confirmation,
               {request->snapshot, count_of(request->vms)})) {
    return std::nullopt;
  }
  return request;
}

vcenter::Results run_delete_snapshot(Manager& vcenter, const SnapshotRequest& request) {
  return run_one_or_several(
      vcenter, request.vms,
      [&](const std::string& vm) {
        return vcenter.delete_snapshot(vm, request.snapshot, request.remove_children);
      },
      [&](const std::vector<std::string>& vms) {
        return vcenter.delete_snapshot_multiple(vms, request.snapshot, request.remove_children);
      });
}

std::optional<SnapshotRequest> ask_delete_all_snapshots(Manager& vcenter,
                                                        terminal::Dialogs& dialogs) {
  SnapshotRequest request;
  request.vms = open_workflow(vcenter, dialogs, kDeleteAll.opening);
  if (request.vms.empty()) return std::nullopt;
  if (!confirm(vcenter, dialogs, kDeleteAll.confirmation, {count_of(request.vms)})) {
    return std::nullopt;
  }
  return request;
}

vcenter::Results run_delete_all_snapshots(Manager& vcenter, const SnapshotRequest& request) {
  return run_one_or_several(
      vcenter, request.vms, [&](const std::string& vm) { return vcenter.delete_all_snapshots(vm); },
      [&](const std::vector<std::string>& vms) {
        return vcenter.delete_all_snapshots_multiple(vms);
      });
}

void create_snapshot_interactive(Manager& vcenter, terminal::Dialogs& dialogs) {
  if (auto request = ask_create_snapshot(vcenter, dialogs)) run_create_snapshot(vcenter, *request);
}
void restore_snapshot_interactive(Manager& vcenter, terminal::Dialogs& dialogs) {
  if (auto request = ask_restore_snapshot(vcenter, dialogs)) {
    run_restore_snapshot(vcenter, *request);
  }
}
void delete_snapshot_interactive(Manager& vcenter, terminal::Dialogs& dialogs) {
  if (auto request = ask_delete_snapshot(vcenter, dialogs)) run_delete_snapshot(vcenter, *request);
}
void delete_all_snapshots_interactive(Manager& vcenter, terminal::Dialogs& dialogs) {
  if (auto request = ask_delete_all_snapshots(vcenter, dialogs)) {
    run_delete_all_snapshots(vcenter, *request);
  }
}

void list_snapshots_interactive(Manager& vcenter, terminal::Dialogs& dialogs) {
  const auto vm_names = open_workflow(vcenter, dialogs, kListOpening);
  if (vm_names.empty()) return;
  const auto& vm_name = vm_names.front();
  const auto records = vcenter.list_snapshots(vm_name);
  if (records.empty()) {
    vcenter.console().styled("<yellow>No snapshots found for VM '{}'</yellow>", vm_name);
    return;
  }
  print_snapshot_listing(vcenter.console(), vm_name, records);
}

}  // namespace workflows
