#include "vcenter/twins.h"

namespace vcenter {

Results run_twin(terminal::Console& console, const OperationTexts& texts,
                 const std::vector<std::string>& opening_values,
                 const std::vector<std::string>& names,
                 const std::function<bool(const std::string&)>& one) {
  Results results;
  if (!texts.opening.empty()) console.styled_values(texts.opening, opening_values);
  for (const std::string& name : names) {
    console.styled(texts.per_object, name);
    results.set(name, one(name));
  }
  return results;
}

}  // namespace vcenter
