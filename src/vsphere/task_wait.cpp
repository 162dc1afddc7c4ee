#include "vsphere/task_wait.h"

#include <utility>

#include "base/failure.h"
#include "vsphere/property_reader.h"

namespace vsphere {
namespace {

// A filter on one task, destroyed by its destructor (or earlier by destroy(), which lets
// failures through). It belongs to the session that made it, and goes with it.
class TaskFilter {
 public:
  TaskFilter(SoapClient& soap, const ServiceContent& content, const MoRef& task)
      : soap_(soap), collector_(content.property_collector) {
    auto spec = [&](pugi::xml_node node) {
      write_property_spec(node.append_child("propSet"), task.type, kTaskInfoPaths);
      write_ref(node.append_child("objectSet").append_child("obj"), task);
    };
    ref_ = read_ref(soap.call("CreateFilter", collector_,
                              {Arg::xml("spec", spec), Arg::boolean("partialUpdates", false)})
                        .returnval());
    made_in_ = soap.generation();  // after a renewal on the way, the new session's
    if (ref_.empty()) throw base::Failure("vCenter returned no property filter");
  }
  ~TaskFilter() {
    if (ref_.empty()) return;
    try {
      destroy();
    } catch (...) {
      // Unwinding already, or a broken connection: the filter dies with the session.
    }
  }
  TaskFilter(const TaskFilter&) = delete;
  TaskFilter& operator=(const TaskFilter&) = delete;

  Generation made_in() const { return made_in_; }
  void destroy() {
    MoRef ref = std::exchange(ref_, {});
    try {
      soap_.call("DestroyPropertyFilter", ref, {}, made_in_);
    } catch (const SessionRenewed&) {
      // Gone with its session.
    }
  }

 private:
  SoapClient& soap_;
  MoRef collector_;
  MoRef ref_;
  Generation made_in_ = 0;
};

// One changed property of the task.
void apply_change(TaskInfo& info, pugi::xml_node change) {
  std::string_view name = change.child_value("name");
  std::string_view op = change.child_value("op");
  const bool removed = op == "remove" || op == "indirectRemove";
  pugi::xml_node val = change.child("val");
  if (name == "info.state") {
    info.state = removed ? "" : val.text().get();
  } else if (name == "info.progress") {
    info.progress.reset();
    if (!removed && *val.text().get() != '\0') info.progress = val.text().as_int();
  } else if (name == "info.error") {
    info.error = removed || !val.first_child() ? "" : fault_text(val);
  }
}

}  // namespace

void TaskWatch::apply(pugi::xml_node update_set) {
  for (pugi::xml_node filter : update_set.children("filterSet")) {
    for (pugi::xml_node object : filter.children("objectSet")) {
      if (read_ref(object.child("obj")) == task_) apply_object(object);
    }
  }
}

void TaskWatch::apply_object(pugi::xml_node object) {
  if (std::string_view(object.child_value("kind")) == "leave") {
    throw task_unreadable(task_, "it no longer exists");
  }
  if (pugi::xml_node gap = object.child("missingSet")) {
    throw task_unreadable(task_, fault_text(gap.child("fault")));
  }
  for (pugi::xml_node change : object.children("changeSet")) apply_change(info_, change);
}

namespace {

// Shows `shown`, then follows the task through a filter of its own until it ends. Throws
// SessionRenewed when vCenter ended the session, and the filter with it, meanwhile.
TaskInfo watch_until_end(SoapClient& soap, const ServiceContent& content, const MoRef& task,
                         int max_wait_seconds, TaskInfo shown,
                         const std::function<void(const TaskInfo&)>& on_update) {
  TaskFilter filter(soap, content, task);
  on_update(shown);
  TaskWatch watch(task);
  std::string version;  // none before the first answer, which gives the current values
  for (;;) {
    std::vector<Arg> args;
    if (!version.empty()) args.push_back(Arg::text("version", version));
    args.push_back(Arg::xml("options", [&](pugi::xml_node options) {
      options.append_child("maxWaitSeconds").text().set(max_wait_seconds);
    }));
    Reply reply = soap.call("WaitForUpdatesEx", content.property_collector, args, filter.made_in());
    pugi::xml_node set = reply.returnval();
    if (!set) {
      // The wait ran out with nothing new. The state is read all the same, so that no
      // wait goes on for long without a look at the task itself.
      TaskInfo now = read_task(soap, content, task);
      if (!now.ended()) continue;
      filter.destroy();
      return now;
    }
    version = child_text(set, "version");
    watch.apply(set);
    if (watch.info().state.empty()) throw task_unreadable(task, "it no longer exists");
    if (watch.ended()) break;
    // The filter's first answer repeats what the plain read showed.
    const TaskInfo& now = watch.info();
    if (now.state != shown.state || now.progress != shown.progress) on_update(shown = now);
  }
  filter.destroy();
  return watch.info();
}

}  // namespace

TaskInfo wait_for_task_end(SoapClient& soap, const ServiceContent& content, const MoRef& task,
                           int max_wait_seconds,
                           const std::function<void(const TaskInfo&)>& on_update) {
  // The first look is a plain read: a task that has ended already costs no filter (two
  // round trips fewer; on a quick vCenter many tasks end before the first look).
  TaskInfo shown = read_task(soap, content, task);
  while (!shown.ended()) {
    try {
      return watch_until_end(soap, content, task, max_wait_seconds, shown, on_update);
    } catch (const SessionRenewed&) {
      // The filter went with the ended session. The task may have ended meanwhile, or be
      // unknown to vCenter now (that read fails with vCenter's text); else a new filter.
    }
    shown = read_task(soap, content, task);
  }
  return shown;
}

}  // namespace vsphere
