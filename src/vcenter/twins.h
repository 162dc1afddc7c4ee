#pragma once
// The _multiple twins: an opening line, then per name a label and the one-object
// operation; every outcome goes into the results map with its reason, in the order given.
// With the manager's parallel setting at 1 the objects run one after another, each to its
// end; above 1 that many tasks run at once (parallel_twin.h).
#include <functional>
#include <string>
#include <vector>

#include "vcenter/operation_texts.h"
#include "vcenter/reporter.h"
#include "vcenter/results.h"
#include "vcenter/snapshot_manager.h"
#include "vcenter/task_steps.h"

namespace vcenter {

// The number of names as the opening lines show it (repeats counted).
inline std::string count_text(const std::vector<std::string>& names) {
  return std::to_string(names.size());
}

// One object's operation as a twin runs it: the steps up to its task (look-up, test,
// start), and the values of its success line.
struct TaskPlan {
  std::vector<std::string> success_values;
  std::function<Started()> start;
};
using Planner = std::function<TaskPlan(const std::string& name)>;

// One object's operation on its own: start, wait, report.
inline Outcome run_plan(VCenterSnapshotManager& manager, const OperationTexts& texts,
                        const std::string& name, const TaskPlan& plan) {
  return run_task_steps(manager, texts, name, plan.success_values, plan.start);
}

// Reports texts.opening (unless empty) with `opening_values`, then for each name
// texts.per_object and the operation that `plan` gives for it, which reports its own lines.
Results run_twin(VCenterSnapshotManager& manager, const OperationTexts& texts,
                 const std::vector<std::string>& opening_values,
                 const std::vector<std::string>& names, const Planner& plan);

}  // namespace vcenter
