#pragma once
// The dialogs that pick VMs, hosts and snapshots from what vCenter holds right now.
#include <optional>
#include <string>
#include <vector>

#include "terminal/dialogs.h"
#include "vcenter/snapshot_manager.h"

namespace workflows {

// std::nullopt: vCenter holds no VM (no dialog opened). Empty: cancelled or nothing
// ticked. Otherwise the picked names; exactly one when `multiple` is false.
std::optional<std::vector<std::string>> select_vm_interactive(
    vcenter::VCenterSnapshotManager& snapshot_manager, terminal::Dialogs& dialogs,
    bool multiple = false);
std::optional<std::vector<std::string>> select_host_interactive(
    vcenter::VCenterSnapshotManager& snapshot_manager, terminal::Dialogs& dialogs,
    bool multiple = false);

// A snapshot common to `vm_names` or, when there is none, one of the first VM's;
// std::nullopt when there is nothing to offer or the dialog was cancelled.
std::optional<std::string> select_snapshot_interactive(
    vcenter::VCenterSnapshotManager& snapshot_manager, terminal::Dialogs& dialogs,
    const std::vector<std::string>& vm_names);

}  // namespace workflows
