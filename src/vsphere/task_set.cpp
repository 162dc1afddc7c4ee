#include "vsphere/task_set.h"

#include <optional>
#include <utility>

#include "base/failure.h"
#include "base/interrupt.h"
#include "vsphere/property_reader.h"

namespace vsphere {
namespace {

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

bool TaskWatch::apply(pugi::xml_node update_set) {
  bool seen = false;
  for (pugi::xml_node filter : update_set.children("filterSet")) {
    for (pugi::xml_node object : filter.children("objectSet")) {
      if (read_ref(object.child("obj")) != task_) continue;
      seen = true;
      apply_object(object);
    }
  }
  return seen;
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

TaskSet::TaskSet(SoapClient& soap, const ServiceContent& content, int max_wait_seconds)
    : soap_(soap), content_(content), max_wait_seconds_(max_wait_seconds) {}

TaskSet::~TaskSet() { clear(); }

std::vector<MoRef> TaskSet::tasks() const {
  std::vector<MoRef> held;
  held.reserve(entries_.size());
  for (const Entry& entry : entries_) held.push_back(entry.task);
  return held;
}

void TaskSet::clear() noexcept {
  // Unwinding already, or a broken connection: the filter dies with the session.
  for (Entry& entry : entries_) base::clean_up([&] { release_filter(entry); });
  entries_.clear();
}

TaskInfo TaskSet::add(const MoRef& task) {
  // The first look is a plain read: a task that has ended already costs no filter (two
  // round trips fewer; on a quick vCenter many tasks end before the first look).
  TaskInfo shown = read_task(soap_, content_, task);
  if (shown.ended()) return shown;
  Entry entry{task, nullptr, TaskWatch(task), shown};
  make_filter({&entry});
  entries_.push_back(std::move(entry));
  return shown;
}

std::vector<TaskSet::Joined> TaskSet::add_all(const std::vector<MoRef>& tasks) {
  std::vector<Joined> joined(tasks.size());
  std::vector<std::optional<TaskInfo>> read;
  try {
    read = read_tasks(soap_, content_, tasks);
  } catch (const std::exception&) {
    read.assign(tasks.size(), std::nullopt);  // each read on its own below, with its own failure
  }
  std::vector<Entry> running;
  std::vector<std::size_t> positions;  // of the running entries in `tasks`
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    try {
      joined[i].first = read[i] ? std::move(*read[i]) : read_task(soap_, content_, tasks[i]);
    } catch (const std::exception&) {
      joined[i].failure = std::current_exception();
      continue;
    }
    if (joined[i].first.ended()) continue;
    running.push_back(Entry{tasks[i], nullptr, TaskWatch(tasks[i]), joined[i].first});
    positions.push_back(i);
  }
  if (running.empty()) return joined;
  std::vector<Entry*> group;
  group.reserve(running.size());
  for (Entry& entry : running) group.push_back(&entry);
  try {
    make_filter(group);
  } catch (const std::exception&) {
    for (std::size_t position : positions) joined[position].failure = std::current_exception();
    return joined;
  }
  for (Entry& entry : running) entries_.push_back(std::move(entry));
  return joined;
}

void TaskSet::make_filter(const std::vector<Entry*>& group) {
  auto spec = [&](pugi::xml_node node) {
    write_property_spec(node.append_child("propSet"), group.front()->task.type, kTaskInfoPaths);
    for (const Entry* entry : group) {
      write_ref(node.append_child("objectSet").append_child("obj"), entry->task);
    }
  };
  auto filter = std::make_shared<Filter>();
  filter->ref = read_ref(soap_
                             .call("CreateFilter", content_.property_collector,
                                   {Arg::xml("spec", spec), Arg::boolean("partialUpdates", false)})
                             .returnval());
  filter->made_in = soap_.generation();  // after a renewal on the way, the new session's
  if (filter->ref.empty()) throw base::Failure("vCenter returned no property filter");
  filter->holders = group.size();
  for (Entry* entry : group) {
    entry->filter = filter;
    entry->watch = TaskWatch(entry->task);  // the new filter's first answer gives every value
  }
}

void TaskSet::release_filter(Entry& entry) {
  std::shared_ptr<Filter> filter = std::exchange(entry.filter, nullptr);
  if (!filter || --filter->holders > 0) return;
  try {
    soap_.call("DestroyPropertyFilter", filter->ref, {}, filter->made_in);
  } catch (const SessionRenewed&) {
    // Gone with its session.
  }
}

void TaskSet::end(std::size_t index, std::vector<EndedTask>& ended, TaskInfo info,
                  std::exception_ptr failure) {
  Entry entry = std::move(entries_[index]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  try {
    release_filter(entry);
  } catch (const std::exception&) {
    if (!failure) failure = std::current_exception();
  }
  ended.push_back({std::move(entry.task), std::move(info), std::move(failure)});
}

void TaskSet::show(Entry& entry, const TaskInfo& now, const OnUpdate& on_update) {
  if (now.state == entry.shown.state && now.progress == entry.shown.progress) return;
  entry.shown = now;
  on_update(entry.task, now);
}

bool TaskSet::renew_stale(std::vector<EndedTask>& ended, const OnUpdate& on_update) {
  bool renewed = false;
  for (std::size_t i = 0; i < entries_.size();) {
    Entry& entry = entries_[i];
    if (entry.filter && entry.filter->made_in == soap_.generation()) {
      ++i;
      continue;
    }
    renewed = true;
    entry.filter = nullptr;  // went with the ended session
    // The task may have ended meanwhile, or be unknown to vCenter now (that read fails
    // with vCenter's text); else a new filter.
    try {
      TaskInfo now = read_task(soap_, content_, entry.task);
      if (now.ended()) {
        end(i, ended, std::move(now), nullptr);
        continue;
      }
      make_filter({&entry});
      entry.shown = now;
      on_update(entry.task, now);
    } catch (const std::exception&) {
      end(i, ended, {}, std::current_exception());
      continue;
    }
    ++i;
  }
  return renewed;
}

void TaskSet::read_all(std::vector<EndedTask>& ended, const OnUpdate& on_update) {
  for (std::size_t i = 0; i < entries_.size();) {
    try {
      TaskInfo now = read_task(soap_, content_, entries_[i].task);
      if (now.ended()) {
        end(i, ended, std::move(now), nullptr);
        continue;
      }
      show(entries_[i], now, on_update);
    } catch (const std::exception&) {
      end(i, ended, {}, std::current_exception());
      continue;
    }
    ++i;
  }
}

void TaskSet::apply(pugi::xml_node update_set, std::vector<EndedTask>& ended,
                    const OnUpdate& on_update) {
  for (std::size_t i = 0; i < entries_.size();) {
    Entry& entry = entries_[i];
    try {
      if (!entry.watch.apply(update_set)) {
        ++i;
        continue;
      }
      if (entry.watch.info().state.empty()) {
        throw task_unreadable(entry.task, "it no longer exists");
      }
    } catch (const std::exception&) {
      end(i, ended, {}, std::current_exception());
      continue;
    }
    if (entry.watch.ended()) {
      end(i, ended, entry.watch.info(), nullptr);
      continue;
    }
    // A filter's first answer repeats what the plain read showed.
    show(entry, entry.watch.info(), on_update);
    ++i;
  }
}

std::vector<EndedTask> TaskSet::wait(const OnUpdate& on_update) {
  std::vector<EndedTask> ended;
  for (;;) {
    // A renewal may come on the way of a renewal: until every filter is of this session.
    while (renew_stale(ended, on_update)) {
    }
    if (!ended.empty() || entries_.empty()) return ended;
    const Generation generation = soap_.generation();
    if (version_made_in_ != generation) version_.clear();
    std::vector<Arg> args;
    if (!version_.empty()) args.push_back(Arg::text("version", version_));
    args.push_back(Arg::xml("options", [&](pugi::xml_node options) {
      options.append_child("maxWaitSeconds").text().set(max_wait_seconds_);
    }));
    Reply reply;
    try {
      reply = soap_.call("WaitForUpdatesEx", content_.property_collector, args, generation);
    } catch (const SessionRenewed&) {
      continue;  // the filters went with the ended session
    }
    pugi::xml_node set = reply.returnval();
    if (!set) {
      // The wait ran out with nothing new. The state is read all the same, so that no
      // wait goes on for long without a look at the tasks themselves.
      read_all(ended, on_update);
      return ended;
    }
    version_ = child_text(set, "version");
    version_made_in_ = generation;
    apply(set, ended, on_update);
    return ended;
  }
}

}  // namespace vsphere
