#pragma once
// The menu's snapshot operations: create, restore, list, delete one, delete all.
#include <chrono>
#include <optional>
#include <string>

#include "vcenter/snapshot_manager.h"
#include "workflows/answers.h"
#include "workflows/pass_result.h"
#include "workflows/requests.h"

namespace workflows {

// Each operation asks (the pickers and its own questions, ending with the confirmation; nothing
// when the user cancelled or nothing was picked) and runs (no question; one object reports for
// itself, several end with the results summary). The _interactive functions do both.
std::optional<SnapshotRequest> ask_create_snapshot(vcenter::VCenterSnapshotManager& vcenter,
                                                   const Asker& asker);
vcenter::Results run_create_snapshot(vcenter::VCenterSnapshotManager& vcenter,
                                     const SnapshotRequest& request);
std::optional<SnapshotRequest> ask_restore_snapshot(vcenter::VCenterSnapshotManager& vcenter,
                                                    const Asker& asker);
vcenter::Results run_restore_snapshot(vcenter::VCenterSnapshotManager& vcenter,
                                      const SnapshotRequest& request);
std::optional<SnapshotRequest> ask_delete_snapshot(vcenter::VCenterSnapshotManager& vcenter,
                                                   const Asker& asker);
vcenter::Results run_delete_snapshot(vcenter::VCenterSnapshotManager& vcenter,
                                     const SnapshotRequest& request);
std::optional<SnapshotRequest> ask_delete_all_snapshots(vcenter::VCenterSnapshotManager& vcenter,
                                                        const Asker& asker);
vcenter::Results run_delete_all_snapshots(vcenter::VCenterSnapshotManager& vcenter,
                                          const SnapshotRequest& request);

PassResult create_snapshot_interactive(vcenter::VCenterSnapshotManager& vcenter,
                                       const Asker& asker);
PassResult restore_snapshot_interactive(vcenter::VCenterSnapshotManager& vcenter,
                                        const Asker& asker);
PassResult list_snapshots_interactive(vcenter::VCenterSnapshotManager& vcenter, const Asker& asker);
PassResult delete_snapshot_interactive(vcenter::VCenterSnapshotManager& vcenter,
                                       const Asker& asker);
PassResult delete_all_snapshots_interactive(vcenter::VCenterSnapshotManager& vcenter,
                                            const Asker& asker);

// "Snapshot-" and the local time of `now` as %Y%m%d-%H%M%S.
std::string default_snapshot_name(std::chrono::system_clock::time_point now);

}  // namespace workflows
