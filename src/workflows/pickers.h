#pragma once
// The dialogs that pick VMs, hosts and snapshots from what vCenter holds right now.
#include <optional>
#include <string>
#include <vector>

#include "vcenter/snapshot_manager.h"
#include "workflows/answers.h"

namespace workflows {

// std::nullopt: vCenter holds no VM (no dialog opened). Empty: cancelled or nothing
// ticked. Otherwise the picked names; exactly one when `multiple` is false. Patterns given
// on the command line (--vm, --host) pick instead of the dialog: every name that one of them
// matches, in the dialog's order, however `multiple` is set; a pattern that matches nothing
// is a CommandLineError.
std::optional<std::vector<std::string>> select_vm_interactive(
    vcenter::VCenterSnapshotManager& snapshot_manager, const Asker& asker, bool multiple = false);
std::optional<std::vector<std::string>> select_host_interactive(
    vcenter::VCenterSnapshotManager& snapshot_manager, const Asker& asker, bool multiple = false);

// The names among `names` (in their order, each once) that the --vm patterns pick; a
// pattern that matches nothing is a CommandLineError.
std::vector<std::string> vms_matching(const std::vector<std::string>& names,
                                      const std::vector<std::string>& patterns);

// A snapshot common to `vm_names` or, when there is none, one of the first VM's;
// std::nullopt when there is nothing to offer or the dialog was cancelled. --snapshot
// answers without a look at the VMs: a VM that lacks it fails when it is acted on.
std::optional<std::string> select_snapshot_interactive(
    vcenter::VCenterSnapshotManager& snapshot_manager, const Asker& asker,
    const std::vector<std::string>& vm_names);

}  // namespace workflows
