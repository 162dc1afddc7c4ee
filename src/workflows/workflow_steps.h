#pragma once
// The steps every picking workflow shares: the opening (heading, picker, echo of the
// picked names), the yes/no confirmation, and running on one object or on several.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vcenter/snapshot_manager.h"
#include "workflows/answers.h"

namespace workflows {

using Picker = std::optional<std::vector<std::string>> (*)(vcenter::VCenterSnapshotManager&,
                                                           const Asker&, bool);

struct Opening {
  const char* heading;  // styled
  Picker picker;
  bool multiple;
  const char* none_picked;    // styled, printed when the picker gives nothing
  const char* selected_line;  // styled, "{}" takes the picked names joined by ", "
};

// Prints the heading, asks the picker and echoes the names. Empty: the workflow ends.
std::vector<std::string> open_workflow(vcenter::VCenterSnapshotManager& manager, const Asker& asker,
                                       const Opening& opening);

struct Confirmation {
  const char* title;
  const char* text;  // "{}" filled in with the caller's values, in order
  const char* yes_label;
  const char* cancel_line;  // styled
};

// True only on "yes"; "no" and a cancelled dialog print the cancel line. --yes and a dry
// run answer it without a dialog.
bool confirm(vcenter::VCenterSnapshotManager& manager, const Asker& asker,
             const Confirmation& confirmation, const std::vector<std::string>& values);

// One name: the one-object operation reports for itself. Several: the several-object
// operation, then its results summary. Either way, the outcome of each name.
vcenter::Results run_one_or_several(
    vcenter::VCenterSnapshotManager& manager, const std::vector<std::string>& names,
    const std::function<bool(const std::string&)>& one,
    const std::function<vcenter::Results(const std::vector<std::string>&)>& several);

}  // namespace workflows
