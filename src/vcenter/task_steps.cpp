#include "vcenter/task_steps.h"

#include <exception>

#include "base/failure.h"
#include "vsphere/task.h"

namespace vcenter {

bool reporting_failures(terminal::Console& console, std::string_view error_markup,
                        const std::function<bool()>& body) {
  try {
    return body();
  } catch (const std::exception& failure) {
    console.styled(error_markup, failure.what());
    return false;
  }
}

bool run_task_steps(VCenterSnapshotManager& manager, const OperationTexts& texts,
                    const std::vector<std::string>& success_values,
                    const std::function<Started()>& start) {
  return reporting_failures(manager.console(), texts.error, [&] {
    const Started started = start();
    if (!started.task) return started.outcome;
    manager._wait_for_task(*started.task, std::string(texts.wait_name));
    // The wait printed its own line; the outcome is read afresh.
    Session& session = manager.session();
    const vsphere::TaskInfo info = vsphere::read_task(session.soap, session.content, *started.task);
    if (info.state == "success") {
      manager.console().styled_values(texts.success, success_values);
      return true;
    }
    manager.console().styled(texts.failure, info.error);
    return false;
  });
}

vsphere::MoRef start_task(Session& session, std::string_view method, const vsphere::MoRef& target,
                          const std::vector<vsphere::Arg>& args) {
  const vsphere::Reply reply = session.soap.call(method, target, args);
  vsphere::MoRef task = vsphere::read_ref(reply.returnval());
  if (task.empty()) throw base::Failure(std::string(method) + " returned no task");
  return task;
}

std::optional<ManagedObject> find_vm_or_report(VCenterSnapshotManager& manager,
                                               const std::string& vm_name) {
  std::optional<ManagedObject> vm = manager.get_vm_by_name(vm_name);
  if (!vm) {
    manager.console().styled("<red>VM '{}' not found</red>", vm_name);
  } else if (vm->sharing > 1) {
    manager.console().styled(
        "<yellow>{} VMs share the name '{}'; the first in inventory order is used</yellow>",
        vm->sharing, vm_name);
  }
  return vm;
}

}  // namespace vcenter
