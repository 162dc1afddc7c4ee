#include "vcenter/twins.h"

namespace vcenter {

Results run_twin(Reporter& reporter, const OperationTexts& texts,
                 const std::vector<std::string>& opening_values,
                 const std::vector<std::string>& names,
                 const std::function<Outcome(const std::string&)>& one) {
  Results results;
  if (!texts.opening.empty()) {
    reporter.progress(Progress::shown({}, texts.key, {texts.opening, opening_values}));
  }
  for (const std::string& name : names) {
    reporter.progress(Progress::shown(name, texts.key, {texts.per_object, {name}}));
    Outcome outcome = one(name);
    results.set(name, outcome.ok, std::move(outcome.reason));
  }
  return results;
}

}  // namespace vcenter
