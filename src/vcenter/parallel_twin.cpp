#include "vcenter/parallel_twin.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "base/failure.h"
#include "base/interrupt.h"
#include "vcenter/block_reporter.h"
#include "vcenter/dry_run.h"
#include "vsphere/task_set.h"

namespace vcenter {
namespace {

// An object whose task runs on vCenter.
struct Flight {
  std::size_t object;
  TaskPlan plan;
  vsphere::MoRef task;
  std::shared_ptr<FirstTask> first;  // when the task is one that must end first
};

// The block reporter in the manager's place while the twin runs.
class ReporterInPlace {
 public:
  ReporterInPlace(VCenterSnapshotManager& manager, Reporter& blocks)
      : manager_(manager), before_(manager.reporter()) {
    manager.set_reporter(&blocks);
  }
  ~ReporterInPlace() { manager_.set_reporter(&before_); }
  ReporterInPlace(const ReporterInPlace&) = delete;
  ReporterInPlace& operator=(const ReporterInPlace&) = delete;

 private:
  VCenterSnapshotManager& manager_;
  Reporter& before_;
};

class ParallelTwin {
 public:
  ParallelTwin(VCenterSnapshotManager& manager, const OperationTexts& texts,
               const std::vector<std::string>& names, const Planner& plan)
      : manager_(manager),
        texts_(texts),
        names_(names),
        plan_(plan),
        out_(manager.reporter()),
        blocks_(out_, names.size()),
        outcomes_(names.size()),
        tasks_(manager.session().soap, manager.session().content,
               task_wait_seconds(manager.settings())),
        limit_(static_cast<std::size_t>(std::max(1, manager.settings().parallel))) {}

  Results run() {
    ReporterInPlace in_place(manager_, blocks_);
    try {
      while (done_ < names_.size()) {
        fill();
        if (flights_.empty()) continue;
        show_counts();
        wait();
      }
    } catch (const base::Interrupted&) {
      stop_on_interrupt();
      throw;
    }
    out_.progress_done();
    Results results;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      results.set(names_[i], outcomes_[i]->ok, std::move(outcomes_[i]->reason));
    }
    return results;
  }

 private:
  bool in_flight(const std::string& name) const {
    return std::any_of(flights_.begin(), flights_.end(),
                       [&](const Flight& flight) { return names_[flight.object] == name; });
  }

  // Starts objects while fewer tasks than the bound run; the tasks started together join the
  // watch together.
  void fill() {
    const std::size_t first_new = flights_.size();
    while (flights_.size() < limit_ && next_ < names_.size() && !in_flight(names_[next_])) {
      base::throw_if_interrupted();
      start(next_++);
    }
    join(first_new);
  }

  // Looks the object up, tests it and starts its task, which is in flight from then on (so
  // that an interrupt on the way still names it) and joins the watch with the others of the
  // same fill.
  void start(std::size_t object) {
    const std::string& name = names_[object];
    blocks_.select(object);
    manager_.reporter().progress(Progress::shown(name, texts_.key, {texts_.per_object, {name}}));
    TaskPlan plan = plan_(name);
    std::function<Started()> steps = plan.start;
    advance(object, std::move(plan), steps);
  }

  // Takes the object's steps on from `steps`: a task that must end first flies as a task of
  // its own kind, and the steps go on when it lands.
  void advance(std::size_t object, TaskPlan plan, std::function<Started()> steps) {
    const std::string& name = names_[object];
    for (;;) {
      Started started;
      try {
        started = resolve_and_start(texts_, name, steps);
      } catch (const WouldChange&) {
        finish(object, would_do(texts_, name, plan.success_values));
        return;
      }
      if (started.first) {
        const FirstTask& first = *started.first;
        Started before;
        try {
          before =
              resolve_and_start(*first.texts, name, [&] { return Started::with(first.start()); });
        } catch (const WouldChange&) {
          before = Started::decided(would_do(*first.texts, name, first.success_values));
        }
        if (before.task) {
          flights_.push_back({object, std::move(plan), *before.task, started.first});
          blocks_.select(std::nullopt);
          return;
        }
        manager_.reporter().outcome(before.outcome);
        steps = first.then;
        continue;
      }
      if (!started.task) {
        finish(object, std::move(started.outcome));
        return;
      }
      flights_.push_back({object, std::move(plan), *started.task, nullptr});
      blocks_.select(std::nullopt);
      return;
    }
  }

  // The tasks in flight from `first_new` on join the watch, with one read and one filter for
  // all; one that has ended already, or cannot be followed, ends its object at once.
  void join(std::size_t first_new) {
    if (first_new == flights_.size()) return;
    std::vector<vsphere::MoRef> started;
    for (std::size_t i = first_new; i < flights_.size(); ++i) started.push_back(flights_[i].task);
    std::vector<vsphere::TaskSet::Joined> joined = tasks_.add_all(started);
    std::vector<std::pair<Flight, vsphere::TaskSet::Joined>> over;
    for (std::size_t k = joined.size(); k-- > 0;) {  // from the back: the indexes before hold
      if (joined[k].failure || joined[k].first.ended()) {
        over.emplace_back(take_flight(first_new + k), std::move(joined[k]));
      }
    }
    std::reverse(over.begin(), over.end());
    const std::size_t continued = flights_.size();
    for (auto& [flight, task] : over) {
      land(std::move(flight), task.failure,
           [&](const std::string& name, const OperationTexts& texts,
               const std::vector<std::string>& values) {
             return ended_task_outcome(manager_, texts, name, values, task.first);
           });
    }
    join(continued);  // the tasks that the landed first tasks let start
  }

  // Reports the end of a task that left the watch: with its failure, or with the outcome
  // that `ended` makes of its end (given the texts and values of the task's kind). The end
  // of the operation's own task ends the object; the end of a task that had to end first
  // takes the object's steps on.
  template <typename Ended>
  void land(Flight flight, const std::exception_ptr& failure, Ended ended) {
    const std::string& name = names_[flight.object];
    blocks_.select(flight.object);
    const OperationTexts& texts = flight.first ? *flight.first->texts : texts_;
    const std::vector<std::string>& values =
        flight.first ? flight.first->success_values : flight.plan.success_values;
    Outcome outcome =
        failure ? failed(texts, name, failure_text(failure)) : ended(name, texts, values);
    if (!flight.first) {
      finish(flight.object, std::move(outcome));
      return;
    }
    manager_.reporter().outcome(outcome);
    std::function<Started()> then = flight.first->then;
    advance(flight.object, std::move(flight.plan), then);
  }

  void wait() {
    std::vector<vsphere::EndedTask> ended;
    try {
      ended = tasks_.wait([](const vsphere::MoRef&, const vsphere::TaskInfo&) {});
    } catch (const std::exception& failure) {
      // Not one task's: every object still waiting fails with it.
      tasks_.clear();
      while (!flights_.empty()) {
        Flight flight = take_flight(0);
        blocks_.select(flight.object);
        finish(flight.object, failed(texts_, names_[flight.object], failure.what()));
      }
      return;
    }
    std::vector<std::pair<Flight, vsphere::EndedTask>> landed;
    std::vector<std::pair<Flight, vsphere::EndedTask>> firsts_landed;
    for (vsphere::EndedTask& end : ended) {
      auto found = std::find_if(flights_.begin(), flights_.end(),
                                [&](const Flight& flight) { return flight.task == end.task; });
      if (found == flights_.end()) continue;
      Flight flight = take_flight(static_cast<std::size_t>(found - flights_.begin()));
      (flight.first ? firsts_landed : landed).emplace_back(std::move(flight), std::move(end));
    }
    auto land_ended = [&](Flight flight, const vsphere::EndedTask& end) {
      const vsphere::MoRef task = flight.task;
      land(std::move(flight), end.failure,
           [&](const std::string& name, const OperationTexts& texts,
               const std::vector<std::string>& values) {
             return ended_task_outcome(manager_, texts, name, values, task);
           });
    };
    // An object whose first task ended goes on before new objects take the free places.
    const std::size_t continued = flights_.size();
    for (auto& [flight, end] : firsts_landed) land_ended(std::move(flight), end);
    join(continued);
    // The next tasks start first: the ended ones' reports then run while those do.
    fill();
    for (auto& [flight, end] : landed) land_ended(std::move(flight), end);
  }

  Flight take_flight(std::size_t index) {
    Flight flight = std::move(flights_[index]);
    flights_.erase(flights_.begin() + static_cast<std::ptrdiff_t>(index));
    return flight;
  }

  // Reports the outcome into the object's block and prints the block.
  void finish(std::size_t object, Outcome outcome) {
    manager_.reporter().outcome(outcome);
    blocks_.select(std::nullopt);
    blocks_.flush(object);
    outcomes_[object] = std::move(outcome);
    ++done_;
  }

  void show_counts() {
    out_.progress(Progress::shown(
        {}, texts_.key,
        {"<blue>running {}, done {} of {}</blue>",
         {std::to_string(flights_.size()), std::to_string(done_), std::to_string(names_.size())}},
        false));
  }

  // vCenter goes on with the tasks that run: each is named, in the order given, and the
  // filters go.
  void stop_on_interrupt() {
    blocks_.select(std::nullopt);
    out_.progress_done();
    std::sort(flights_.begin(), flights_.end(),
              [](const Flight& a, const Flight& b) { return a.object < b.object; });
    for (const Flight& flight : flights_) {
      const std::string& name = names_[flight.object];
      out_.warning({.object = name,
                    .text = "still running on vCenter as " + flight.task.value,
                    .line = {"<yellow>Still running on vCenter: </yellow><cyan>{}</cyan>"
                             "<yellow> ({})</yellow>",
                             {name, flight.task.value}}});
    }
    tasks_.clear();
  }

  static std::string failure_text(const std::exception_ptr& failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& caught) {
      return caught.what();
    }
  }

  VCenterSnapshotManager& manager_;
  const OperationTexts& texts_;
  const std::vector<std::string>& names_;
  const Planner& plan_;
  Reporter& out_;  // the reporter the twin was given
  BlockReporter blocks_;
  std::vector<std::optional<Outcome>> outcomes_;
  vsphere::TaskSet tasks_;
  std::size_t limit_;
  std::vector<Flight> flights_;
  std::size_t next_ = 0;
  std::size_t done_ = 0;
};

}  // namespace

Results run_parallel_twin(VCenterSnapshotManager& manager, const OperationTexts& texts,
                          const std::vector<std::string>& names, const Planner& plan) {
  return ParallelTwin(manager, texts, names, plan).run();
}

}  // namespace vcenter
