/*
 * Carries one operation on one object from look-up to reported outcome. run_task_steps calls the
 * operation's start function through resolve_and_start and gets a Started: a task, an outcome
 * already decided, or another task that must run first. A task is waited for, its state read
 * again, and task_outcome turns that state into the Outcome that report hands to the manager's
 * reporter. The functions that build outcomes do not report them, so the parts can also be used
 * apart.
 */
#include "vcenter/task_steps.h"

#include <algorithm>
#include <exception>

#include "base/failure.h"
#include "vcenter/dry_run.h"

namespace vcenter {

namespace {

Outcome make_outcome(const OperationTexts& texts, const std::string& object, bool ok,
                     std::string reason, std::string produced, Shown line) {
  return {object, texts.key, ok, std::move(reason), std::move(produced), std::move(line)};
}

}  // namespace

Outcome succeeded(const OperationTexts& texts, const std::string& object,
                  std::vector<std::string> success_values, std::string produced) {
  return make_outcome(texts, object, true, {}, std::move(produced),
                      {texts.success, std::move(success_values)});
}

Outcome failed(const OperationTexts& texts, const std::string& object, std::string reason) {
  // The line takes its copy of the reason first, because the next statement moves the reason away.
  Shown line{texts.error, {reason}};
  return make_outcome(texts, object, false, std::move(reason), {}, std::move(line));
}

// For a task that ran and ended in error: the line uses texts.failure, whereas failed uses
// texts.error for steps that threw.
Outcome task_failed(const OperationTexts& texts, const std::string& object, std::string error) {
  Shown line{texts.failure, {error}};
  return make_outcome(texts, object, false, std::move(error), {}, std::move(line));
}

Outcome not_found(const OperationTexts& texts, const std::string& object, std::string reason,
                  Shown line) {
  return make_outcome(texts, object, false, std::move(reason), {}, std::move(line));
}

Outcome vm_not_found(const OperationTexts& texts, const std::string& vm_name) {
  return not_found(texts, vm_name, "not found", {"<red>VM '{}' not found</red>", {vm_name}});
}

Outcome already_done(VCenterSnapshotManager& manager, const OperationTexts& texts,
                     const std::string& object, std::string reason, std::string_view line) {
  manager.reporter().warning({.object = object, .text = reason, .line = {line, {object}}});
  // The outcome counts as ok but carries an empty line, as the warning has already taken the line
  // to the reporter.
  return make_outcome(texts, object, true, std::move(reason), {}, {});
}

// Only std::exception becomes an outcome here. WouldChange, which run_task_steps catches around
// this call, must stay outside that hierarchy to get through.
Started resolve_and_start(const OperationTexts& texts, const std::string& object,
                          const std::function<Started()>& start) {
  try {
    return start();
  } catch (const std::exception& failure) {
    return Started::decided(failed(texts, object, failure.what()));
  }
}

// Has no handler of its own: what the wait or the read throws goes to the caller, and
// run_task_steps turns it into the error outcome.
vsphere::TaskInfo wait_for_started(VCenterSnapshotManager& manager, const OperationTexts& texts,
                                   const vsphere::MoRef& task) {
  manager._wait_for_task(task, std::string(texts.wait_name));
  // The wait reported its own line; the outcome is read afresh.
  Session& session = manager.session();
  return vsphere::read_task(session.soap, session.content, task);
}

int task_wait_seconds(const ManagerSettings& settings) {
  // A count of 0 or less gives 1, while 30 stays 30.
  return std::max<int>(1, static_cast<int>(settings.max_task_wait.count()));
}

void report_task_end(VCenterSnapshotManager& manager, std::string_view operation,
                     const vsphere::MoRef& task) {
  Session& session = manager.session();
  report_task_end(manager, operation, vsphere::read_task(session.soap, session.content, task));
}

void report_task_end(VCenterSnapshotManager& manager, std::string_view operation,
                     const vsphere::TaskInfo& info) {
  const std::string name(operation);
  if (info.state == "error") {
    manager.reporter().progress(Progress::shown(
        {}, {}, {"<red>Error during {}: </red><yellow>{}</yellow>", {name, info.error}}));
  } else {
    manager.reporter().progress(
        Progress::shown({}, {}, {"<green>{} completed successfully</green>", {name}}));
  }
}

Outcome ended_task_outcome(VCenterSnapshotManager& manager, const OperationTexts& texts,
                           const std::string& object,
                           const std::vector<std::string>& success_values,
                           const vsphere::MoRef& task) {
  try {
    // One read serves the end line and the outcome (with the task's result).
    Session& session = manager.session();
    return ended_task_outcome(manager, texts, object, success_values,
                              vsphere::read_task(session.soap, session.content, task));
  } catch (const std::exception& failure) {
    return failed(texts, object, failure.what());
  }
}

// Unlike the overload that takes a task reference, this one catches nothing, so a failure while
// reporting the end line reaches the caller.
Outcome ended_task_outcome(VCenterSnapshotManager& manager, const OperationTexts& texts,
                           const std::string& object,
                           const std::vector<std::string>& success_values,
                           const vsphere::TaskInfo& info) {
  report_task_end(manager, texts.wait_name, info);
  return task_outcome(texts, object, success_values, info);
}

Outcome task_outcome(const OperationTexts& texts, const std::string& object,
                     const std::vector<std::string>& success_values,
                     const vsphere::TaskInfo& info) {
  // Any state other than "success" takes the failure path, with info.error as the reason. The
  // task's result is passed on only with a success.
  if (info.state == "success") return succeeded(texts, object, success_values, info.result);
  return task_failed(texts, object, info.error);
}

Outcome report(VCenterSnapshotManager& manager, Outcome outcome) {
  manager.reporter().outcome(outcome);
  return outcome;
}

// Loops because a start may name a task to run first. With a power-off before a deletion, the
// first pass yields the FirstTask, the nested call starts, waits for and reports the power-off,
// and the second pass runs `then`, which may give the deletion's own task and so end the loop.
Outcome run_task_steps(VCenterSnapshotManager& manager, const OperationTexts& texts,
                       const std::string& object, const std::vector<std::string>& success_values,
                       const std::function<Started()>& start) {
  std::function<Started()> next = start;
  Started started;
  for (;;) {
    try {
      started = resolve_and_start(texts, object, next);
    } catch (const WouldChange&) {
      // No task was started for this operation, so there is nothing to wait for. A first task's
      // WouldChange is caught in the nested run instead, and the outer operation still goes on to
      // `then`.
      return report(manager, would_do(texts, object, success_values));
    }
    if (!started.first) break;
    const FirstTask& first = *started.first;
    // The returned outcome is dropped: the nested run has reported it, and `then` decides how to
    // go on even when the first task failed.
    run_task_steps(manager, *first.texts, object, first.success_values,
                   [&] { return Started::with(first.start()); });
    // Copied because `started` owns the FirstTask and is overwritten on the next pass, after which
    // `first` must not be used.
    next = first.then;
  }
  if (!started.task) return report(manager, std::move(started.outcome));
  try {
    return report(manager, task_outcome(texts, object, success_values,
                                        wait_for_started(manager, texts, *started.task)));
  } catch (const std::exception& failure) {
    return report(manager, failed(texts, object, failure.what()));
  }
}

vsphere::MoRef start_task(Session& session, std::string_view method, const vsphere::MoRef& target,
                          const std::vector<vsphere::Arg>& args) {
  // Must come before the call: if it throws, no request is sent.
  before_change(session, method);
  const vsphere::Reply reply = session.soap.call(method, target, args);
  vsphere::MoRef task = vsphere::read_ref(reply.returnval());
  // An empty reference must not get into a Started, where it would pass for a task to wait for.
  if (task.empty()) throw base::Failure(std::string(method) + " returned no task");
  return task;
}

// The look-up result is returned as it came, so the caller must handle an empty one, for instance
// with vm_not_found. When sharing is 3, the warning says "3 VMs share the name" and the VM found
// is still returned.
std::optional<ManagedObject> find_vm(VCenterSnapshotManager& manager, const std::string& vm_name) {
  std::optional<ManagedObject> vm = manager.get_vm_by_name(vm_name);
  if (vm && vm->sharing > 1) {
    const std::string count = std::to_string(vm->sharing);
    manager.reporter().warning(
        {.object = vm_name,
         .text = count + " VMs share the name; the first in inventory order is used",
         .line = {"<yellow>{} VMs share the name '{}'; the first in inventory order is "
                  "used</yellow>",
                  {count, vm_name}}});
  }
  return vm;
}

}  // namespace vcenter
