/*
 * Follows one task by holding it alone in a TaskSet, so the first entry that wait() gives back
 * must be this task and finishes the loop, with its info or by rethrowing its failure.
 */
#include "vsphere/task_wait.h"

namespace vsphere {

TaskInfo wait_for_task_end(SoapClient& soap, const ServiceContent& content, const MoRef& task,
                           int max_wait_seconds,
                           const std::function<void(const TaskInfo&)>& on_update) {
  TaskSet set(soap, content, max_wait_seconds);
  TaskInfo shown = set.add(task);
  if (shown.ended()) return shown;
  on_update(shown);
  for (;;) {
    for (EndedTask& ended : set.wait([&](const MoRef&, const TaskInfo& now) { on_update(now); })) {
      if (ended.failure) std::rethrow_exception(ended.failure);
      return std::move(ended.info);
    }
  }
}

}  // namespace vsphere
