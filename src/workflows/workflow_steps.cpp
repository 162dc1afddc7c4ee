/*
 * Holds the common frame of the picking workflows: open_workflow yields the names, confirm decides
 * whether to go on, and run_one_or_several carries the operation out.
 */
#include "workflows/workflow_steps.h"

#include "base/text.h"
#include "workflows/results_summary.h"

namespace workflows {

std::vector<std::string> open_workflow(vcenter::VCenterSnapshotManager& manager, const Asker& asker,
                                       const Opening& opening) {
  auto& console = manager.console();
  console.styled(opening.heading);
  auto picked = opening.picker(manager, asker, opening.multiple);
  // A cancelled picker and an empty pick end the same way.
  if (!picked || picked->empty()) {
    console.styled(opening.none_picked);
    return {};
  }
  console.styled(opening.selected_line, base::join(*picked));
  // Moves the names out of the optional instead of copying them.
  return std::move(*picked);
}

bool confirm(vcenter::VCenterSnapshotManager& manager, const Asker& asker,
             const Confirmation& confirmation, const std::vector<std::string>& values) {
  // Checked before must_ask, so a run with either option gets past here without needing a dialog.
  if (asker.answers().yes || asker.answers().dry_run) return true;
  asker.must_ask("the confirmation", "--yes");
  const auto answer = asker.dialogs().radio_list(
      confirmation.title, base::fill(confirmation.text, values),
      {{"yes", confirmation.yes_label}, {"no", "No, cancel"}}, terminal::Typing::jumps);
  // A cancelled dialog holds no value and so compares unequal to "yes".
  if (answer == "yes") return true;
  manager.console().styled(confirmation.cancel_line);
  return false;
}

vcenter::Results run_one_or_several(
    vcenter::VCenterSnapshotManager& manager, const std::vector<std::string>& names,
    const std::function<bool(const std::string&)>& one,
    const std::function<vcenter::Results(const std::vector<std::string>&)>& several) {
  vcenter::Results results;
  if (names.size() == 1) {
    results.set(names.front(), one(names.front()));
    return results;
  }
  // An empty list would come here too; the workflows stop before that.
  results = several(names);
  display_results(manager.console(), results);
  return results;
}

}  // namespace workflows
