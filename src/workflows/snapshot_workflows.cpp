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

void create_snapshot_interactive(Manager& snapshot_manager, terminal::Dialogs& dialogs) {
  const auto vm_names = open_workflow(snapshot_manager, dialogs, kCreate.opening);
  if (vm_names.empty()) return;
  auto& console = snapshot_manager.console();

  // The default is the moment the dialog opens.
  const auto default_name = default_snapshot_name(std::chrono::system_clock::now());
  const auto snapshot_name =
      dialogs.text_input("Snapshot Name", "Enter snapshot name:", default_name, false);
  if (!snapshot_name || snapshot_name->empty()) {
    console.styled("<red>No snapshot name provided</red>");
    return;
  }
  // A cancelled description still goes on, without any description at all.
  const auto description = dialogs.text_input(
      "Snapshot Description", "Enter snapshot description (optional):", std::nullopt, false);
  const auto options = dialogs.checkbox_list(
      "Snapshot Options", "Include memory state,quiesce in snapshot?",
      {{"memory", "Include memory"}, {"quiesce", "Quiesce filesystem"}}, terminal::Typing::jumps);
  if (!options) return;
  const bool memory = ticked(*options, "memory");
  const bool quiesce = ticked(*options, "quiesce");

  if (!confirm(snapshot_manager, dialogs, kCreate.confirmation,
               {*snapshot_name, count_of(vm_names)})) {
    return;
  }
  run_one_or_several(
      snapshot_manager, vm_names,
      [&](const std::string& vm) {
        snapshot_manager.create_snapshot(vm, *snapshot_name, description, memory, quiesce);
      },
      [&](const std::vector<std::string>& vms) {
        return snapshot_manager.create_snapshot_multiple(vms, *snapshot_name, description, memory,
                                                         quiesce);
      });
}

void restore_snapshot_interactive(Manager& snapshot_manager, terminal::Dialogs& dialogs) {
  const auto vm_names = open_workflow(snapshot_manager, dialogs, kRestore.opening);
  if (vm_names.empty()) return;
  const auto snapshot = pick_snapshot(snapshot_manager, dialogs, vm_names);
  if (!snapshot) return;
  if (!confirm(snapshot_manager, dialogs, kRestore.confirmation, {count_of(vm_names), *snapshot})) {
    return;
  }
  run_one_or_several(
      snapshot_manager, vm_names,
      [&](const std::string& vm) { snapshot_manager.restore_snapshot(vm, *snapshot); },
      [&](const std::vector<std::string>& vms) {
        return snapshot_manager.restore_snapshot_multiple(vms, *snapshot);
      });
}

void delete_snapshot_interactive(Manager& snapshot_manager, terminal::Dialogs& dialogs) {
  const auto vm_names = open_workflow(snapshot_manager, dialogs, kDelete.opening);
  if (vm_names.empty()) return;
  const auto snapshot = pick_snapshot(snapshot_manager, dialogs, vm_names);
  if (!snapshot) return;
  // "no" and a cancelled question both keep the children.
  const bool remove_children =
      dialogs.radio_list(
          "Delete Children", "Delete child snapshots as well?",
          {{"yes", "Yes, delete child snapshots"}, {"no", "No, only delete this snapshot"}},
          terminal::Typing::jumps) == "yes";
  if (!confirm(snapshot_manager, dialogs, kDelete.confirmation, {*snapshot, count_of(vm_names)})) {
    return;
  }
  run_one_or_several(
      snapshot_manager, vm_names,
      [&](const std::string& vm) {
        snapshot_manager.delete_snapshot(vm, *snapshot, remove_children);
      },
      [&](const std::vector<std::string>& vms) {
        return snapshot_manager.delete_snapshot_multiple(vms, *snapshot, remove_children);
      });
}

void delete_all_snapshots_interactive(Manager& snapshot_manager, terminal::Dialogs& dialogs) {
  const auto vm_names = open_workflow(snapshot_manager, dialogs, kDeleteAll.opening);
  if (vm_names.empty()) return;
  if (!confirm(snapshot_manager, dialogs, kDeleteAll.confirmation, {count_of(vm_names)})) {
    return;
  }
  run_one_or_several(
      snapshot_manager, vm_names,
      [&](const std::string& vm) { snapshot_manager.delete_all_snapshots(vm); },
      [&](const std::vector<std::string>& vms) {
        return snapshot_manager.delete_all_snapshots_multiple(vms);
      });
}

void list_snapshots_interactive(Manager& snapshot_manager, terminal::Dialogs& dialogs) {
  const auto vm_names = open_workflow(snapshot_manager, dialogs, kListOpening);
  if (vm_names.empty()) return;
  const auto& vm_name = vm_names.front();
  const auto records = snapshot_manager.list_snapshots(vm_name);
  if (records.empty()) {
    snapshot_manager.console().styled("<yellow>No snapshots found for VM '{}'</yellow>", vm_name);
    return;
  }
  print_snapshot_listing(snapshot_manager.console(), vm_name, records);
}

}  // namespace workflows
