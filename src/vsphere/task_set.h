#pragma once
// Watching several running tasks in one wait: the tasks are held under filters on the
// session's property collector (their info.state, info.progress and info.error), one per
// task that joined alone and one per group that joined together, and one WaitForUpdatesEx
// answers for all of them as soon as one changes, or after at most `max_wait_seconds` with
// nothing. Tasks come and go: a task joins when it starts and leaves when it ends; a filter
// is destroyed when its last task has left.
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "vsphere/moref.h"
#include "vsphere/service_content.h"
#include "vsphere/soap_client.h"
#include "vsphere/task.h"

namespace vsphere {

// What the updates have told of one task so far.
class TaskWatch {
 public:
  explicit TaskWatch(MoRef task) : task_(std::move(task)) {}
  // Takes in one WaitForUpdatesEx answer (its <returnval>) and says whether it spoke of
  // this task. Throws Failure when the task left the collector's view or a property cannot
  // be read.
  bool apply(pugi::xml_node update_set);
  const TaskInfo& info() const { return info_; }
  bool ended() const { return info_.ended(); }

 private:
  void apply_object(pugi::xml_node object);

  MoRef task_;
  TaskInfo info_;
};

// A task that left the set: ended in success or error, or no longer readable (`failure`
// then holds why, and `info` is empty).
struct EndedTask {
  MoRef task;
  TaskInfo info;
  std::exception_ptr failure;
};

class TaskSet {
 public:
  using OnUpdate = std::function<void(const MoRef& task, const TaskInfo& info)>;

  TaskSet(SoapClient& soap, const ServiceContent& content, int max_wait_seconds);
  ~TaskSet();  // destroys the filters still held; a failure on the way is dropped
  TaskSet(const TaskSet&) = delete;
  TaskSet& operator=(const TaskSet&) = delete;

  // Reads the task's state and gives it; a task still running is held from now on, with a
  // filter of its own. One that has ended already costs no filter and is not held.
  TaskInfo add(const MoRef& task);

  // A task of a group that joined together: its state as first read, or why it could not
  // be read or followed.
  struct Joined {
    TaskInfo first;
    std::exception_ptr failure;
  };
  // add() for tasks just started together, at the cost of one read and one filter for all
  // (a read that fails for the group is made task by task). Gives each task's state in the
  // order given; those still running are held from now on.
  std::vector<Joined> add_all(const std::vector<MoRef>& tasks);

  // One wait on every task held: gives those that ended meanwhile (their filters
  // destroyed), possibly none. `on_update` sees each changed state of those still running.
  // When vCenter ended the session (and the client's hook opened a new one), the tasks
  // whose filters went with it are read afresh and those still running get new filters; a
  // wait that runs out with no update reads every task held. A failure that concerns one
  // task ends that task alone; any other goes to the caller, every task still held.
  std::vector<EndedTask> wait(const OnUpdate& on_update);

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  // The tasks held, in the order they were added.
  std::vector<MoRef> tasks() const;
  // Destroys every filter and lets the tasks go; failures are dropped.
  void clear() noexcept;

 private:
  struct Filter {
    MoRef ref;
    Generation made_in = 0;
    std::size_t holders = 0;  // entries held under it
  };
  struct Entry {
    MoRef task;
    std::shared_ptr<Filter> filter;  // shared by the tasks that joined together
    TaskWatch watch;
    TaskInfo shown;  // the state last handed to on_update (or given by add)
  };

  // One filter for the entries; each starts watching afresh (its first answer gives every
  // value).
  void make_filter(const std::vector<Entry*>& group);
  // The entry leaves its filter, which is destroyed when no entry is left under it.
  void release_filter(Entry& entry);
  // Moves the entry at `index` out of the set into `ended`, its filter destroyed.
  void end(std::size_t index, std::vector<EndedTask>& ended, TaskInfo info,
           std::exception_ptr failure);
  // Entries whose filter went with an ended session: read afresh, and a new filter.
  bool renew_stale(std::vector<EndedTask>& ended, const OnUpdate& on_update);
  void read_all(std::vector<EndedTask>& ended, const OnUpdate& on_update);
  void apply(pugi::xml_node update_set, std::vector<EndedTask>& ended, const OnUpdate& on_update);
  // Hands a running task's state to on_update when it differs from the one shown last.
  static void show(Entry& entry, const TaskInfo& now, const OnUpdate& on_update);

  SoapClient& soap_;
  const ServiceContent& content_;
  int max_wait_seconds_;
  std::vector<Entry> entries_;
  std::string version_;  // of the collector's last answer; none: the next gives all values
  Generation version_made_in_ = 0;
};

}  // namespace vsphere
