/*
 * Reads the state of tasks through retrieve_objects and words the failure when a state cannot be
 * had. read_task and read_tasks ask for the same paths and share task_info_of, which fills a
 * TaskInfo from one returned object. They differ when the state is unreadable: read_task throws
 * task_unreadable, while read_tasks leaves that task's slot empty.
 */
#include "vsphere/task.h"

#include "vsphere/local_name.h"
#include "vsphere/property_reader.h"

namespace vsphere {
namespace {

std::string type_name(pugi::xml_node node) {
  return std::string(local_name(node.attribute("xsi:type").value()));
}

// A managed object's reference as "vim.Type:value", any other value as its text.
std::string result_text(pugi::xml_node val) {
  if (type_name(val) == "ManagedObjectReference") return to_text(read_ref(val));
  return val.text().get();
}

// A task's state from its object in an answer; `missing` receives why a property could not
// be read.
TaskInfo task_info_of(const ObjectContent& object, std::string& missing) {
  TaskInfo info;
  info.state = object.property("info.state").text().get();
  if (info.state == "error") info.error = fault_text(object.property("info.error"));
  // Set only when the property is there, so that unknown progress stays distinct from 0 percent.
  if (pugi::xml_node progress = object.property("info.progress"))
    info.progress = progress.text().as_int();
  info.result = result_text(object.property("info.result"));
  // The first gap's reason is kept. It may concern another property than the state, so callers
  // decide by info.state and not by `missing`.
  for (pugi::xml_node gap : object.node().children("missingSet")) {
    if (missing.empty()) missing = fault_text(gap.child("fault"));
  }
  return info;
}

// Extends a copy: kTaskInfoPaths also feeds the filters of TaskSet, which do not watch
// info.result.
std::vector<std::string> task_read_paths() {
  std::vector<std::string> paths = kTaskInfoPaths;
  paths.emplace_back("info.result");
  return paths;
}

}  // namespace

TaskInfo read_task(SoapClient& soap, const ServiceContent& content, const MoRef& task) {
  bool found = false;
  TaskInfo info;
  std::string missing;  // why the state could not be read, when it could not
  retrieve_objects(soap, content, {task}, task_read_paths(), [&](const ObjectContent& object) {
    found = true;
    info = task_info_of(object, missing);
    return true;
  });
  // An empty state covers two cases, told apart by `found`: no object came back, or one came
  // without its state.
  if (info.state.empty()) throw task_unreadable(task, found ? missing : "it no longer exists");
  return info;
}

std::vector<std::optional<TaskInfo>> read_tasks(SoapClient& soap, const ServiceContent& content,
                                                const std::vector<MoRef>& tasks) {
  std::vector<std::optional<TaskInfo>> infos(tasks.size());
  if (tasks.empty()) return infos;
  retrieve_objects(soap, content, tasks, task_read_paths(), [&](const ObjectContent& object) {
    std::string missing;
    TaskInfo info = task_info_of(object, missing);
    if (info.state.empty()) return true;
    // Matched by reference, so the order of the answer does not matter. The loop runs on after a
    // match: for tasks A, B, A the one object of A fills slots 0 and 2.
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      if (tasks[i] == object.obj()) infos[i] = info;
    }
    return true;
  });
  return infos;
}

base::Failure task_unreadable(const MoRef& task, const std::string& why,
                              std::source_location where) {
  std::string text = "Cannot read the state of task '" + to_text(task) + "'";
  if (!why.empty()) text += ": " + why;
  return base::Failure(text, where);
}

// Never returns an empty text: without a message or a type it falls back to "Unknown error".
std::string fault_text(pugi::xml_node fault) {
  std::string message = fault.child("localizedMessage").text().get();
  if (!message.empty()) return message;
  std::string type = type_name(fault.child("fault"));
  return type.empty() ? "Unknown error" : type;
}

}  // namespace vsphere
