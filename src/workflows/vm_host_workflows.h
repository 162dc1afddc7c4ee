#pragma once
// The confirm-and-run workflows on VMs and ESXi hosts.
#include <optional>

#include "vcenter/snapshot_manager.h"
#include "workflows/answers.h"
#include "workflows/pass_result.h"
#include "workflows/requests.h"

namespace workflows {

enum class ObjectOperation {
  start_vm,
  stop_vm,
  power_off_vm,
  delete_vm,
  shutdown_host,
  restart_host
};

// The VMs or hosts picked and confirmed; nothing when the user cancelled or picked none.
std::optional<ObjectsRequest> ask_objects(vcenter::VCenterSnapshotManager& vcenter,
                                          const Asker& asker, ObjectOperation operation);
// Runs the operation on the request's objects, without a question.
vcenter::Results run_objects(vcenter::VCenterSnapshotManager& vcenter, ObjectOperation operation,
                             const ObjectsRequest& request);

// The menu's workflows: ask, then run.

PassResult start_vm_interactive(vcenter::VCenterSnapshotManager& vcenter, const Asker& asker);
PassResult stop_vm_interactive(vcenter::VCenterSnapshotManager& vcenter, const Asker& asker);
PassResult power_off_vm_interactive(vcenter::VCenterSnapshotManager& vcenter, const Asker& asker);
PassResult delete_vm_interactive(vcenter::VCenterSnapshotManager& vcenter, const Asker& asker);
PassResult shutdown_host_interactive(vcenter::VCenterSnapshotManager& vcenter, const Asker& asker);
PassResult restart_host_interactive(vcenter::VCenterSnapshotManager& vcenter, const Asker& asker);

}  // namespace workflows
