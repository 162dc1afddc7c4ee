#pragma once
// The steps that every one-object operation of the manager runs, in three parts that can
// run apart: resolve and start (look up, test, start a task), wait for the task, and
// report its outcome. Any failure on the way becomes the operation's error outcome.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vcenter/operation_texts.h"
#include "vcenter/records.h"
#include "vcenter/reporter.h"
#include "vcenter/session.h"
#include "vcenter/snapshot_manager.h"
#include "vsphere/moref.h"
#include "vsphere/soap_client.h"
#include "vsphere/task.h"

namespace vcenter {

struct FirstTask;

// What the steps before the task decided: a task to wait for, or an outcome known
// without one (object not found, already in the wanted state, a failure), or a task that
// must end first.
struct Started {
  std::optional<vsphere::MoRef> task;
  Outcome outcome;                   // when there is no task
  std::shared_ptr<FirstTask> first;  // when set: that task first, then what it says
  static Started decided(Outcome outcome) { return {std::nullopt, std::move(outcome), nullptr}; }
  static Started with(vsphere::MoRef task) { return {std::move(task), {}, nullptr}; }
  static Started after(FirstTask first);
};

// A task that comes before the operation's own (the power-off before a deletion): started,
// waited for and reported as its own operation (`texts`, `success_values`), and whatever it
// gave, `then` takes the steps on.
struct FirstTask {
  const OperationTexts* texts;
  std::vector<std::string> success_values;
  std::function<vsphere::MoRef()> start;
  std::function<Started()> then;
};

inline Started Started::after(FirstTask first) {
  return {std::nullopt, {}, std::make_shared<FirstTask>(std::move(first))};
}

// The outcomes an operation can come to; `line` is what the console shows for each.
Outcome succeeded(const OperationTexts& texts, const std::string& object,
                  std::vector<std::string> success_values, std::string produced = {});
Outcome failed(const OperationTexts& texts, const std::string& object, std::string reason);
Outcome task_failed(const OperationTexts& texts, const std::string& object, std::string error);
Outcome not_found(const OperationTexts& texts, const std::string& object, std::string reason,
                  Shown line);
Outcome vm_not_found(const OperationTexts& texts, const std::string& vm_name);
// A success with nothing to do: the warning (its line) goes to the reporter here.
Outcome already_done(VCenterSnapshotManager& manager, const OperationTexts& texts,
                     const std::string& object, std::string reason, std::string_view line);

// Runs `start`; a failure (but an interrupt, which goes on up) becomes the error outcome.
Started resolve_and_start(const OperationTexts& texts, const std::string& object,
                          const std::function<Started()>& start);
// Waits for the task (the wait reports its own line) and reads its state afresh.
vsphere::TaskInfo wait_for_started(VCenterSnapshotManager& manager, const OperationTexts& texts,
                                   const vsphere::MoRef& task);
// The longest one wait on the property collector lasts, in the whole seconds that
// WaitForUpdatesEx counts (0 would mean not waiting at all).
int task_wait_seconds(const ManagerSettings& settings);
// The line that tells how an ended task went ("... completed successfully", "Error during
// ..."), from a fresh read of its state.
void report_task_end(VCenterSnapshotManager& manager, std::string_view operation,
                     const vsphere::MoRef& task);
// The same line from a state already read.
void report_task_end(VCenterSnapshotManager& manager, std::string_view operation,
                     const vsphere::TaskInfo& info);
// What follows a task's end: one fresh read of its state, its end line and the outcome,
// which a failure on the way turns into the error outcome. Not reported yet.
Outcome ended_task_outcome(VCenterSnapshotManager& manager, const OperationTexts& texts,
                           const std::string& object,
                           const std::vector<std::string>& success_values,
                           const vsphere::MoRef& task);
// The same from a state read already (with its result).
Outcome ended_task_outcome(VCenterSnapshotManager& manager, const OperationTexts& texts,
                           const std::string& object,
                           const std::vector<std::string>& success_values,
                           const vsphere::TaskInfo& info);
// The outcome of an ended task: texts.success with `success_values`, or texts.failure
// with the task's error.
Outcome task_outcome(const OperationTexts& texts, const std::string& object,
                     const std::vector<std::string>& success_values, const vsphere::TaskInfo& info);
// Hands the outcome to the manager's reporter and gives it back.
Outcome report(VCenterSnapshotManager& manager, Outcome outcome);

// The three composed: resolve and start, wait, report.
Outcome run_task_steps(VCenterSnapshotManager& manager, const OperationTexts& texts,
                       const std::string& object, const std::vector<std::string>& success_values,
                       const std::function<Started()>& start);

// Calls a task method and gives the task reference it returns.
vsphere::MoRef start_task(Session& session, std::string_view method, const vsphere::MoRef& target,
                          const std::vector<vsphere::Arg>& args = {});

// Looks a VM up, warning when several VMs bear the name.
std::optional<ManagedObject> find_vm(VCenterSnapshotManager& manager, const std::string& vm_name);

}  // namespace vcenter
