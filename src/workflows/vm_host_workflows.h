#pragma once
// The confirm-and-run workflows on VMs and ESXi hosts.
#include "terminal/dialogs.h"
#include "vcenter/snapshot_manager.h"

namespace workflows {

void start_vm_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                          terminal::Dialogs& dialogs);
void stop_vm_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                         terminal::Dialogs& dialogs);
void power_off_vm_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                              terminal::Dialogs& dialogs);
void delete_vm_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                           terminal::Dialogs& dialogs);
void shutdown_host_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                               terminal::Dialogs& dialogs);
void restart_host_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                              terminal::Dialogs& dialogs);

}  // namespace workflows
