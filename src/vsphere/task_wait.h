#pragma once
// Waiting for one task's end on the property collector, as govc and pyVmomi do: a filter on
// the task's info.state, info.progress and info.error, and WaitForUpdatesEx, which answers
// as soon as one of them changes (or after at most `max_wait_seconds` with nothing). The
// end is seen as it happens instead of up to a poll interval late.
#include <functional>

#include "vsphere/moref.h"
#include "vsphere/service_content.h"
#include "vsphere/soap_client.h"
#include "vsphere/task.h"
#include "vsphere/task_set.h"

namespace vsphere {

// Waits until the task is in success or error and gives its info; `on_update` sees each
// state before that as it changes. A task that has ended at the first read takes no filter. The
// filter is destroyed on every way out, an interrupt included. When vCenter ends the session
// during the wait (and the client's hook opens a new one), the task's state is read afresh
// and, while it runs, followed through a new filter; a wait that runs out with no update
// reads the state too.
TaskInfo wait_for_task_end(SoapClient& soap, const ServiceContent& content, const MoRef& task,
                           int max_wait_seconds,
                           const std::function<void(const TaskInfo&)>& on_update);

}  // namespace vsphere
