#include "workflows/vm_host_workflows.h"

#include "workflows/pickers.h"
#include "workflows/workflow_steps.h"

namespace workflows {
namespace {

using Manager = vcenter::VCenterSnapshotManager;
using OneObject = bool (Manager::*)(const std::string&);
using SeveralObjects = vcenter::Results (Manager::*)(const std::vector<std::string>&);

struct ConfirmAndRun {
  Opening opening;
  Confirmation confirmation;
  OneObject one;
  SeveralObjects several;
};

constexpr Opening vms(const char* heading) {
  return {heading, &select_vm_interactive, true, "<red>No VMs selected</red>",
          "<green>Selected VMs: </green><yellow>{}</yellow>"};
}
constexpr Opening hosts(const char* heading) {
  return {heading, &select_host_interactive, true, "<red>No hosts selected</red>",
          "<green>Selected hosts: </green><yellow>{}</yellow>"};
}

// clang-format off
const ConfirmAndRun kStartVm{
    vms("<blue>=== Start VM ===</blue>"),
    {"Confirm Start", "Start {} VM(s)?", "Yes, start now", "<yellow>VM start cancelled</yellow>"},
    &Manager::start_vm, &Manager::start_vm_multiple};
const ConfirmAndRun kStopVm{
    vms("<blue>=== Stop VM (Graceful) ===</blue>"),
    {"Confirm Stop", "Stop {} VM(s) gracefully?", "Yes, stop now",
     "<yellow>VM stop cancelled</yellow>"},
    &Manager::stop_vm, &Manager::stop_vm_multiple};
const ConfirmAndRun kPowerOffVm{
    vms("<blue>=== Power Off VM (Force) ===</blue>"),
    {"Confirm Power Off", "Power off {} VM(s)?", "Yes, power off now",
     "<yellow>VM power off cancelled</yellow>"},
    &Manager::power_off_vm, &Manager::power_off_vm_multiple};
const ConfirmAndRun kDeleteVm{
    vms("<blue>=== Delete VM ===</blue>"),
    {"Confirm Deletion", "Delete {} VM(s)?", "Yes, delete now",
     "<yellow>VM delete cancelled</yellow>"},
    &Manager::delete_vm, &Manager::delete_vm_multiple};
const ConfirmAndRun kShutdownHost{
    hosts("<blue>=== Shutdown ESXi Host ===</blue>"),
    {"Confirm Shutdown", "Shutdown {} host(s)?", "Yes, shutdown now",
     "<yellow>Host shutdown cancelled</yellow>"},
    &Manager::shutdown_host, &Manager::shutdown_host_multiple};
const ConfirmAndRun kRestartHost{
    hosts("<blue>=== Restart ESXi Host ===</blue>"),
    {"Confirm Restart", "Restart {} host(s)?", "Yes, restart now",
     "<yellow>Host restart cancelled</yellow>"},
    &Manager::restart_host, &Manager::restart_host_multiple};
// clang-format on

void confirm_and_run(Manager& manager, terminal::Dialogs& dialogs, const ConfirmAndRun& flow) {
  const auto names = open_workflow(manager, dialogs, flow.opening);
  if (names.empty()) return;
  if (!confirm(manager, dialogs, flow.confirmation, {std::to_string(names.size())})) return;
  run_one_or_several(
      manager, names, [&](const std::string& name) { (manager.*flow.one)(name); },
      [&](const std::vector<std::string>& all) { return (manager.*flow.several)(all); });
}

}  // namespace

void start_vm_interactive(Manager& snapshot_manager, terminal::Dialogs& dialogs) {
  confirm_and_run(snapshot_manager, dialogs, kStartVm);
}
void stop_vm_interactive(Manager& snapshot_manager, terminal::Dialogs& dialogs) {
  confirm_and_run(snapshot_manager, dialogs, kStopVm);
}
void power_off_vm_interactive(Manager& snapshot_manager, terminal::Dialogs& dialogs) {
  confirm_and_run(snapshot_manager, dialogs, kPowerOffVm);
}
void delete_vm_interactive(Manager& snapshot_manager, terminal::Dialogs& dialogs) {
  confirm_and_run(snapshot_manager, dialogs, kDeleteVm);
}
void shutdown_host_interactive(Manager& snapshot_manager, terminal::Dialogs& dialogs) {
  confirm_and_run(snapshot_manager, dialogs, kShutdownHost);
}
void restart_host_interactive(Manager& snapshot_manager, terminal::Dialogs& dialogs) {
  confirm_and_run(snapshot_manager, dialogs, kRestartHost);
}

}  // namespace workflows
