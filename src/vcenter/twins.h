#pragma once
// The _multiple twins: an opening line, then per name a label and the one-object
// operation, one after another; every outcome goes into the results map with its reason.
#include <functional>
#include <string>
#include <vector>

#include "vcenter/operation_texts.h"
#include "vcenter/reporter.h"
#include "vcenter/results.h"

namespace vcenter {

// The number of names as the opening lines show it (repeats counted).
inline std::string count_text(const std::vector<std::string>& names) {
  return std::to_string(names.size());
}

// Reports texts.opening (unless empty) with `opening_values`, then for each name
// texts.per_object and runs `one(name)`, which reports its own outcome.
Results run_twin(Reporter& reporter, const OperationTexts& texts,
                 const std::vector<std::string>& opening_values,
                 const std::vector<std::string>& names,
                 const std::function<Outcome(const std::string&)>& one);

}  // namespace vcenter
