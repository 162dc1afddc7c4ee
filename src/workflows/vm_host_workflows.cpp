/*
 * Drives the power, delete, shutdown and restart operations on VMs and hosts from one table of
 * texts and manager methods. An ObjectOperation selects its ConfirmAndRun entry through flow_of;
 * ask_objects then picks and confirms the names, and run_objects calls the entry's method for one
 * name or for several. The interactive functions chain the two and leave the results unset when
 * the asking ends early.
 */
#include "workflows/vm_host_workflows.h"

#include "workflows/pickers.h"
#include "workflows/workflow_steps.h"

namespace workflows {
namespace {

using Manager = vcenter::VCenterSnapshotManager;
using OneObject = bool (Manager::*)(const std::string&);
using SeveralObjects = vcenter::Results (Manager::*)(const std::vector<std::string>&);

// Everything that differs between two operations. Both method pointers must belong to the same
// operation, because the number of picked names alone decides which one runs. The confirmation
// text has one {}, for that number.
struct ConfirmAndRun {
  Opening opening;
  Confirmation confirmation;
  OneObject one;
  SeveralObjects several;
};

// Lets several VMs be picked. The heading is kept as a pointer, so it has to be a literal or live
// as long as the entry.
constexpr Opening vms(const char* heading) {
  return {heading, &select_vm_interactive, true, "<red>No VMs selected</red>",
          "<green>Selected VMs: </green><yellow>{}</yellow>"};
}
// Differs from vms in its picker and its texts, so the names it yields are host names and may only
// go to host methods.
constexpr Opening hosts(const char* heading) {
  return {heading, &select_host_interactive, true, "<red>No hosts selected</red>",
          "<green>Selected hosts: </green><yellow>{}</yellow>"};
}

// clang-format off
const ConfirmAndRun kStartVm{
    vms("<blue>=== Start VM ===</blue>"),
    {"Confirm Start", "Start {} VM(s)?", "Yes, start now", "<yellow>VM start cancelled</yellow>"},
    &Manager::start_vm, &Manager::start_vm_multiple};
// Stop and power off are separate entries with separate manager methods; the headings and
// questions tell the user which of the two is about to run.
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
// From here on the entries take hosts, so the opening and both methods have to change together
// when an entry is copied.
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

std::optional<ObjectsRequest> ask_objects(Manager& vcenter, const Asker& asker,
                                          const ConfirmAndRun& flow) {
  ObjectsRequest request{open_workflow(vcenter, asker, flow.opening)};
  // open_workflow has already told the user that nothing was picked, so no confirmation for zero
  // objects appears.
  if (request.names.empty()) return std::nullopt;
  // The question shows only the count, as the names were echoed by the opening: four picked VMs
  // give "Start 4 VM(s)?".
  if (!confirm(vcenter, asker, flow.confirmation, {std::to_string(request.names.size())})) {
    return std::nullopt;
  }
  return request;
}

vcenter::Results run_objects(Manager& vcenter, const ConfirmAndRun& flow,
                             const ObjectsRequest& request) {
  // The parentheses around vcenter.*flow.one are required, since a call binds tighter than .*
  // does. flow.one itself is read first, because the plain dot binds tighter still.
  return run_one_or_several(
      vcenter, request.names, [&](const std::string& name) { return (vcenter.*flow.one)(name); },
      [&](const std::vector<std::string>& all) { return (vcenter.*flow.several)(all); });
}

// Returns a reference to a constant that lives as long as the program, so callers may hold on to
// it.
const ConfirmAndRun& flow_of(ObjectOperation operation) {
  switch (operation) {
    case ObjectOperation::start_vm:
      return kStartVm;
    case ObjectOperation::stop_vm:
      return kStopVm;
    case ObjectOperation::power_off_vm:
      return kPowerOffVm;
    case ObjectOperation::delete_vm:
      return kDeleteVm;
    case ObjectOperation::shutdown_host:
      return kShutdownHost;
    // This case leaves the switch for the return below, which gives the function a value on every
    // path. A new enumerator needs a case of its own, or it would end up as a host restart.
    case ObjectOperation::restart_host:
      break;
  }
  return kRestartHost;
}

}  // namespace

// Overload resolution on the last argument picks the internal ask_objects, which takes the table
// entry. Callers outside name an ObjectOperation and don't need to know ConfirmAndRun.
std::optional<ObjectsRequest> ask_objects(Manager& vcenter, const Asker& asker,
                                          ObjectOperation operation) {
  return ask_objects(vcenter, asker, flow_of(operation));
}

vcenter::Results run_objects(Manager& vcenter, ObjectOperation operation,
                             const ObjectsRequest& request) {
  // The entry is looked up again from the operation, so the caller must pass the same one that the
  // request was asked for.
  return run_objects(vcenter, flow_of(operation), request);
}

// The shared body of the menu functions below, which each fix only the operation.
PassResult objects_interactive(Manager& vcenter, const Asker& asker, ObjectOperation operation) {
  PassResult pass;
  if (auto request = ask_objects(vcenter, asker, operation)) {
    pass.results = run_objects(vcenter, operation, *request);
  }
  return pass;
}

PassResult start_vm_interactive(Manager& vcenter, const Asker& asker) {
  return objects_interactive(vcenter, asker, ObjectOperation::start_vm);
}
PassResult stop_vm_interactive(Manager& vcenter, const Asker& asker) {
  return objects_interactive(vcenter, asker, ObjectOperation::stop_vm);
}
PassResult power_off_vm_interactive(Manager& vcenter, const Asker& asker) {
  return objects_interactive(vcenter, asker, ObjectOperation::power_off_vm);
}
PassResult delete_vm_interactive(Manager& vcenter, const Asker& asker) {
  return objects_interactive(vcenter, asker, ObjectOperation::delete_vm);
}
PassResult shutdown_host_interactive(Manager& vcenter, const Asker& asker) {
  return objects_interactive(vcenter, asker, ObjectOperation::shutdown_host);
}
PassResult restart_host_interactive(Manager& vcenter, const Asker& asker) {
  return objects_interactive(vcenter, asker, ObjectOperation::restart_host);
}

}  // namespace workflows
