#pragma once
// The steps that every one-object operation of the manager runs: look up, test, start a
// task, wait for it, read its state again, report; any failure on the way becomes the
// operation's error line and false.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vcenter/operation_texts.h"
#include "vcenter/records.h"
#include "vcenter/session.h"
#include "vcenter/snapshot_manager.h"
#include "vsphere/moref.h"
#include "vsphere/soap_client.h"

namespace vcenter {

// What the steps before the task decided: a task to wait for, or an outcome that has
// already been reported (object not found, already in the wanted state).
struct Started {
  std::optional<vsphere::MoRef> task;
  bool outcome = false;
  static Started decided(bool outcome) { return {std::nullopt, outcome}; }
  static Started with(vsphere::MoRef task) { return {std::move(task), false}; }
};

// Runs `body`; a failure (but an interrupt, which goes on up) prints `error_markup` with
// its text and gives false.
bool reporting_failures(terminal::Console& console, std::string_view error_markup,
                        const std::function<bool()>& body);

// Runs `start`, then waits for its task and prints texts.success with `success_values` or
// texts.failure with the task's error.
bool run_task_steps(VCenterSnapshotManager& manager, const OperationTexts& texts,
                    const std::vector<std::string>& success_values,
                    const std::function<Started()>& start);

// Calls a task method and gives the task reference it returns.
vsphere::MoRef start_task(Session& session, std::string_view method, const vsphere::MoRef& target,
                          const std::vector<vsphere::Arg>& args = {});

// Looks a VM up, printing the not-found line when there is none, and a warning when
// several VMs bear the name.
std::optional<ManagedObject> find_vm_or_report(VCenterSnapshotManager& manager,
                                               const std::string& vm_name);

}  // namespace vcenter
