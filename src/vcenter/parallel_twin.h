#pragma once
// A twin that keeps up to the manager's parallel setting of vCenter tasks running at once,
// in one thread: it looks up, tests and starts the next objects while fewer tasks run (the
// tasks started together join the watch together), waits on all of them at once
// (vsphere::TaskSet) and reports each object as one block when it ends. A task that must
// end first (the power-off before a deletion) runs in flight as the object's task until it
// lands, and the object's steps go on from there. A transient line tells how many run and
// are done; the results keep the order given. A name given twice waits for its first run
// to end. On an interrupt no further task starts, one line names each task still running
// on vCenter, and the interrupt goes on.
#include <string>
#include <vector>

#include "vcenter/operation_texts.h"
#include "vcenter/results.h"
#include "vcenter/snapshot_manager.h"
#include "vcenter/twins.h"

namespace vcenter {

Results run_parallel_twin(VCenterSnapshotManager& manager, const OperationTexts& texts,
                          const std::vector<std::string>& names, const Planner& plan);

}  // namespace vcenter
