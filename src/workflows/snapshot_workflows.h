#pragma once
// The menu's snapshot operations: create, restore, list, delete one, delete all.
#include <chrono>
#include <string>

#include "terminal/dialogs.h"
#include "vcenter/snapshot_manager.h"

namespace workflows {

void create_snapshot_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                                 terminal::Dialogs& dialogs);
void restore_snapshot_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                                  terminal::Dialogs& dialogs);
void list_snapshots_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                                terminal::Dialogs& dialogs);
void delete_snapshot_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                                 terminal::Dialogs& dialogs);
void delete_all_snapshots_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                                      terminal::Dialogs& dialogs);

// "Snapshot-" and the local time of `now` as %Y%m%d-%H%M%S.
std::string default_snapshot_name(std::chrono::system_clock::time_point now);

}  // namespace workflows
