/*
 * Runs one operation over a list of names and gathers the results. The opening line is reported
 * before the mode is chosen, so both modes show it. In the serial mode a name is planned only once
 * the name before it has ended.
 */
#include "vcenter/twins.h"

#include "vcenter/parallel_twin.h"

namespace vcenter {

Results run_twin(VCenterSnapshotManager& manager, const OperationTexts& texts,
                 const std::vector<std::string>& opening_values,
                 const std::vector<std::string>& names, const Planner& plan) {
  if (!texts.opening.empty()) {
    manager.reporter().progress(Progress::shown({}, texts.key, {texts.opening, opening_values}));
  }
  if (manager.settings().parallel > 1) return run_parallel_twin(manager, texts, names, plan);
  Results results;
  for (const std::string& name : names) {
    manager.reporter().progress(Progress::shown(name, texts.key, {texts.per_object, {name}}));
    Outcome outcome = run_plan(manager, texts, name, plan(name));
    results.set(name, outcome.ok, std::move(outcome.reason));
  }
  return results;
}

}  // namespace vcenter
