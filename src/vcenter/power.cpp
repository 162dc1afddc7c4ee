// VM power, VM deletion and host operations of the manager, each with its _multiple twin.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vcenter/dry_run.h"
#include "vcenter/snapshot_manager.h"
#include "vcenter/task_steps.h"
#include "vcenter/twins.h"
#include "vsphere/property_reader.h"
#include "vsphere/soap_client.h"

namespace vcenter {
namespace {

// Shared by the power-off, the guest shutdown and the deletion, so a change of wording shows in
// all three. The one placeholder takes the VM name.
constexpr std::string_view kAlreadyOff = "<yellow>VM '{}' is already powered off</yellow>";
// The same fact without markup, for the reason of an outcome or the text of a warning, which
// reporters may keep as plain records.
constexpr std::string_view kAlreadyOffReason = "already powered off";

// A power task with the state in which it has nothing to do.
struct PowerTask {
  OperationTexts texts;
  std::string_view method;
  // Compared as an exact string with runtime.powerState. Any other state, "suspended" included,
  // lets the task start.
  std::string_view done_state;
  // Plain text for the outcome's reason; done_line is its console form, with markup and a
  // placeholder for the name.
  std::string_view done_reason;
  std::string_view done_line;
};

constexpr PowerTask kStart{
    {.key = "start_vm",
     .wait_name = "Starting VM",
     .success = "<green>VM '{}' started successfully</green>",
     .failure = "<red>Failed to start VM: </red><yellow>{}</yellow>",
     .error = "<red>Error starting VM: </red><yellow>{}</yellow>",
     .opening = "<blue>Starting {} VM(s)...</blue>",
     .per_object = "<yellow>Starting VM: </yellow><cyan>{}</cyan>"},
    "PowerOnVM_Task",
    "poweredOn",
    "already running",
    "<yellow>VM '{}' is already running</yellow>",
};
// plan_delete borrows the texts and the method for the power-off it runs ahead of a deletion, so
// changes here reach deletions too.
constexpr PowerTask kPowerOff{
    {.key = "power_off_vm",
     .wait_name = "Powering off VM",
     .success = "<green>VM '{}' powered off successfully</green>",
     .failure = "<red>Failed to power off VM: </red><yellow>{}</yellow>",
     .error = "<red>Error powering off VM: </red><yellow>{}</yellow>",
     .opening = "<blue>Powering off {} VM(s)...</blue>",
     .per_object = "<yellow>Powering off VM: </yellow><cyan>{}</cyan>"},
    "PowerOffVM_Task",
    "poweredOff",
    kAlreadyOffReason,
    kAlreadyOff,
};
// The guest shutdown is a request, not a task: nothing to wait for, no failure line.
constexpr OperationTexts kStop{
    .key = "stop_vm",
    .success = "<green>VM '{}' shutdown requested successfully</green>",
    .error = "<red>Error stopping VM: </red><yellow>{}</yellow>",
    .opening = "<blue>Stopping {} VM(s)...</blue>",
    .per_object = "<yellow>Stopping VM: </yellow><cyan>{}</cyan>",
};
// Has no opening text, which is why delete_vm_multiple passes no values for one.
constexpr OperationTexts kDeleteVm{
    .key = "delete_vm",
    .wait_name = "Destroying VM",
    .success = "<green>VM '{}' deleted successfully</green>",
    .failure = "<red>Failed to delete VM: </red><yellow>{}</yellow>",
    .error = "<red>Error deleting VM: </red><yellow>{}</yellow>",
    .per_object = "<yellow>Deleting VM: </yellow><cyan>{}</cyan>",
};

// A host task; `announce` prints the "HOST : " and "HOST1 : " lines around its start.
struct HostTask {
  OperationTexts texts;
  std::string_view method;
  bool announce;
};

constexpr HostTask kShutdownHost{
    {.key = "shutdown_host",
     .wait_name = "Shutting down host",
     .success = "<green>Host '{}' shutdown successfully</green>",
     .failure = "<red>Failed to shutdown host: </red><yellow>{}</yellow>",
     .error = "<red>Error shutting down host: </red><yellow>{}</yellow>",
     .opening = "<blue>Shutting down {} host(s)...</blue>",
     .per_object = "<yellow>Shutting down host: </yellow><cyan>{}</cyan>"},
    "ShutdownHost_Task",
    true,
};
constexpr HostTask kRestartHost{
    {.key = "restart_host",
     .wait_name = "Restarting host",
     .success = "<green>Host '{}' restarted successfully</green>",
     .failure = "<red>Failed to restart host: </red><yellow>{}</yellow>",
     .error = "<red>Error restarting host: </red><yellow>{}</yellow>",
     .opening = "<blue>Restarting {} host(s)...</blue>",
     .per_object = "<yellow>Restarting host: </yellow><cyan>{}</cyan>"},
    "RebootHost_Task",
    false,
};

// runtime.powerState as vCenter holds it now, e.g. "poweredOn" or "suspended".
std::string read_power_state(Session& session, const ManagedObject& vm) {
  // Stays empty if no object comes back. An empty state equals neither "poweredOn" nor
  // "poweredOff", so callers then go on with their operation instead of taking it as already done.
  std::string state;
  vsphere::retrieve_objects(session.soap, session.content, {vm.ref}, {"runtime.powerState"},
                            [&](const vsphere::ObjectContent& object) {
                              state = object.property("runtime.powerState").child_value();
                              return false;
                            });
  return state;
}

// Whether the guest's tools answer, which a guest shutdown needs (read in a dry run only:
// a real run lets vCenter say so).
bool tools_running(Session& session, const ManagedObject& vm) {
  std::string status;
  vsphere::retrieve_objects(session.soap, session.content, {vm.ref}, {"guest.toolsStatus"},
                            [&](const vsphere::ObjectContent& object) {
                              status = object.property("guest.toolsStatus").child_value();
                              return false;
                            });
  // "toolsOld" counts as running because outdated tools still answer. Other values, such as
  // "toolsNotRunning" or "toolsNotInstalled", and an empty status give false.
  return status == "toolsOk" || status == "toolsOld";
}

// Builds the plan without calling vCenter; the look-up, the state test and the start happen when
// the lambda runs. The name is copied into the lambda, but `op` is held by reference, so it has to
// be an object that outlives the plan, as the constants above do.
TaskPlan plan_power_task(VCenterSnapshotManager& manager, const PowerTask& op,
                         const std::string& vm_name) {
  return {{vm_name}, [&manager, &op, vm_name] {
            std::optional<ManagedObject> vm = find_vm(manager, vm_name);
            if (!vm) return Started::decided(vm_not_found(op.texts, vm_name));
            // The state is read just before the start, not when the plan is built. With kStart, a
            // VM in "poweredOn" ends here as already running, while one in "suspended" goes on to
            // PowerOnVM_Task.
            if (read_power_state(manager.session(), *vm) == op.done_state) {
              return Started::decided(already_done(manager, op.texts, vm_name,
                                                   std::string(op.done_reason), op.done_line));
            }
            // Hands over the reference of the running task; this lambda does not wait for its end.
            return Started::with(start_task(manager.session(), op.method, vm->ref));
          }};
}

// Unlike the VM plans, this one tests no state first: a host that is found gets its task, and
// vCenter judges whether it can be carried out. `op` is held by reference and must outlive the
// plan.
TaskPlan plan_host_task(VCenterSnapshotManager& manager, const HostTask& op,
                        const std::string& host_name) {
  return {
      {host_name}, [&manager, &op, host_name] {
        // Captures by reference, which holds because it is called only while the enclosing lambda
        // runs.
        auto note = [&](std::string text) {
          manager.reporter().progress(Progress::noted(host_name, op.texts.key, std::move(text)));
        };
        std::optional<ManagedObject> host = manager.get_host_by_name(host_name);
        // Comes after the look-up but before its result is tested, so the line also appears for a
        // host that was not found, though not when the look-up throws.
        if (op.announce) note("HOST : " + host_name);
        if (!host) {
          return Started::decided(not_found(op.texts, host_name, "not found",
                                            {"<red>Host '{}' not found</red>", {host_name}}));
        }
        // With force false, vCenter refuses a host that is not in maintenance mode, so running VMs
        // are not cut off by this call.
        vsphere::MoRef task = start_task(manager.session(), op.method, host->ref,
                                         {vsphere::Arg::boolean("force", false)});
        // Needs the task's reference, so it can only follow the start; if the start throws, "HOST
        // : " stands without it.
        if (op.announce) note("HOST1 : " + vsphere::to_text(task));
        return Started::with(task);
      }};
}

// Every path returns a decided outcome, since ShutdownGuest gives back no task to wait for.
TaskPlan plan_stop(VCenterSnapshotManager& manager, const std::string& vm_name) {
  return {{vm_name}, [&manager, vm_name] {
            std::optional<ManagedObject> vm = find_vm(manager, vm_name);
            if (!vm) return Started::decided(vm_not_found(kStop, vm_name));
            if (read_power_state(manager.session(), *vm) == "poweredOff") {
              return Started::decided(already_done(manager, kStop, vm_name,
                                                   std::string(kAlreadyOffReason), kAlreadyOff));
            }
            // Stands in for the refusal that vCenter would give in a real run. The dry_run test
            // comes first, so a real run is spared the extra property read.
            if (manager.session().dry_run && !tools_running(manager.session(), *vm)) {
              return Started::decided(
                  failed(kStop, vm_name, "VMware Tools is not running in the guest"));
            }
            // This change goes straight through soap.call and not through start_task, so it needs
            // its own before_change ahead of it. A dry run whose guest tools answer reaches this
            // line too, and Session::dry_run promises that no changing call is made.
            before_change(manager.session(), "ShutdownGuest");
            manager.session().soap.call("ShutdownGuest", vm->ref);
            // Success means that vCenter accepted the request; the guest may still be shutting
            // down or running at this point.
            return Started::decided(succeeded(kStop, vm_name, {vm_name}));
          }};
}

// vCenter does not destroy a VM that is powered on, so the plan has two ways: destroy at once when
// the VM is off, or power off first and destroy after that task has ended.
TaskPlan plan_delete(VCenterSnapshotManager& manager, const std::string& vm_name) {
  return {{vm_name}, [&manager, vm_name] {
            std::optional<ManagedObject> vm = find_vm(manager, vm_name);
            if (!vm) return Started::decided(vm_not_found(kDeleteVm, vm_name));
            // Copies the reference instead of capturing `vm`, because after a power-off this runs
            // when the enclosing lambda has returned and its locals are gone.
            auto destroy = [&manager, ref = vm->ref] {
              return Started::with(start_task(manager.session(), "Destroy_Task", ref));
            };
            // A "suspended" VM is not "poweredOff", so it takes the longer way through
            // PowerOffVM_Task as well.
            if (read_power_state(manager.session(), *vm) == "poweredOff") {
              // A warning and not an outcome: being off already decides nothing here, as the
              // object's result is still to come from the destroy task.
              manager.reporter().warning({.object = vm_name,
                                          .text = std::string(kAlreadyOffReason),
                                          .line = {kAlreadyOff, {vm_name}}});
              return destroy();
            }
            // The power-off of the VM found here, not a second look-up by name: it reports
            // itself, and the destroy goes ahead whatever it gave.
            return Started::after({&kPowerOff.texts,
                                   {vm_name},
                                   [&manager, ref = vm->ref] {
                                     return start_task(manager.session(), kPowerOff.method, ref);
                                   },
                                   destroy});
          }};
}

}  // namespace

// Only the ok flag is returned; the reason for a failure goes to the reporter. A VM that was
// already running is told through already_done, without a task.
bool VCenterSnapshotManager::start_vm(const std::string& vm_name) {
  return run_plan(*this, kStart.texts, vm_name, plan_power_task(*this, kStart, vm_name)).ok;
}

bool VCenterSnapshotManager::power_off_vm(const std::string& vm_name) {
  return run_plan(*this, kPowerOff.texts, vm_name, plan_power_task(*this, kPowerOff, vm_name)).ok;
}

// The result tells whether the request was made, not whether the guest has gone down, so a caller
// that needs the VM off has to check its power state.
bool VCenterSnapshotManager::stop_vm(const std::string& vm_name) {
  return run_plan(*this, kStop, vm_name, plan_stop(*this, vm_name)).ok;
}

bool VCenterSnapshotManager::delete_vm(const std::string& vm_name) {
  return run_plan(*this, kDeleteVm, vm_name, plan_delete(*this, vm_name)).ok;
}

bool VCenterSnapshotManager::shutdown_host(const std::string& host_name) {
  return run_plan(*this, kShutdownHost.texts, host_name,
                  plan_host_task(*this, kShutdownHost, host_name))
      .ok;
}

bool VCenterSnapshotManager::restart_host(const std::string& host_name) {
  return run_plan(*this, kRestartHost.texts, host_name,
                  plan_host_task(*this, kRestartHost, host_name))
      .ok;
}

// The count fills the placeholder of the opening line. The lambda builds a separate plan for each
// name, so each VM is looked up and tested on its own.
Results VCenterSnapshotManager::start_vm_multiple(const std::vector<std::string>& vm_names) {
  return run_twin(*this, kStart.texts, {count_text(vm_names)}, vm_names,
                  [this](const std::string& name) { return plan_power_task(*this, kStart, name); });
}

Results VCenterSnapshotManager::stop_vm_multiple(const std::vector<std::string>& vm_names) {
  return run_twin(*this, kStop, {count_text(vm_names)}, vm_names,
                  [this](const std::string& name) { return plan_stop(*this, name); });
}

Results VCenterSnapshotManager::power_off_vm_multiple(const std::vector<std::string>& vm_names) {
  return run_twin(
      *this, kPowerOff.texts, {count_text(vm_names)}, vm_names,
      [this](const std::string& name) { return plan_power_task(*this, kPowerOff, name); });
}

// The empty braces match the missing opening text of kDeleteVm; adding one with a placeholder
// would call for count_text here, as in the other twins.
Results VCenterSnapshotManager::delete_vm_multiple(const std::vector<std::string>& vm_names) {
  return run_twin(*this, kDeleteVm, {}, vm_names,
                  [this](const std::string& name) { return plan_delete(*this, name); });
}

Results VCenterSnapshotManager::shutdown_host_multiple(const std::vector<std::string>& host_names) {
  return run_twin(
      *this, kShutdownHost.texts, {count_text(host_names)}, host_names,
      [this](const std::string& name) { return plan_host_task(*this, kShutdownHost, name); });
}

Results VCenterSnapshotManager::restart_host_multiple(const std::vector<std::string>& host_names) {
  return run_twin(
      *this, kRestartHost.texts, {count_text(host_names)}, host_names,
      [this](const std::string& name) { return plan_host_task(*this, kRestartHost, name); });
}

}  // namespace vcenter
