#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "vsphere/moref.h"
#include "vsphere/service_content.h"
#include "vsphere/soap_client.h"

namespace vsphere {

struct TaskInfo {
  std::string state;            // "queued", "running", "success" or "error"
  std::string error;            // the text of info.error when state is "error"
  std::optional<int> progress;  // info.progress, a percentage, while vCenter knows one
  // info.result as read_task gives it: a reference's text (the snapshot a create made) or
  // a plain value; empty when the task gave nothing back.
  std::string result;

  bool ended() const { return state == "success" || state == "error"; }
};

// What is read of a task: info.state, info.error and info.progress.
inline const std::vector<std::string> kTaskInfoPaths = {"info.state", "info.error",
                                                        "info.progress"};

// "Cannot read the state of task '<task>'", and ": <why>" when a reason is known; placed
// where it is thrown, for the trace.
base::Failure task_unreadable(const MoRef& task, const std::string& why,
                              std::source_location where = std::source_location::current());

// Reads info.state, info.error, info.progress and info.result of a task afresh.
TaskInfo read_task(SoapClient& soap, const ServiceContent& content, const MoRef& task);

// The states of several tasks in one call, in the order given; none for a task whose state
// the answer does not hold (read_task then tells why). Throws when the call fails, for
// instance when one of the tasks no longer exists.
std::vector<std::optional<TaskInfo>> read_tasks(SoapClient& soap, const ServiceContent& content,
                                                const std::vector<MoRef>& tasks);

// The text shown for a fault held in info.error (its localizedMessage, else its type).
std::string fault_text(pugi::xml_node fault);

}  // namespace vsphere
