// Operations on several objects with several tasks at once, against the simulator with
// tasks that run for a while: the bound on running tasks, one block per object, the order
// of the results, a failing task, a session that vCenter ends mid-batch and an interrupt.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/interrupt.h"
#include "net/http_client.h"
#include "operation_lines.h"
#include "support/patterns.h"
#include "support/recording_reporter.h"
#include "support/split_lines.h"
#include "vcenter/console_reporter.h"

namespace ops_test {
namespace {

using nlohmann::json;
using testbed::inventory;
using testbed::vm;
using Strings = std::vector<std::string>;
using Blocks = std::vector<Strings>;

constexpr std::string_view kLabel = "<yellow>Creating snapshot for VM: </yellow><cyan>{}</cyan>";

// A recording reporter that also calls `hook` with each event before passing it on.
class HookReporter : public testbed::RecordingReporter {
 public:
  explicit HookReporter(vcenter::Reporter* also) : RecordingReporter(also) {}
  void progress(const vcenter::Progress& progress) override {
    if (on_progress) on_progress(progress);
    RecordingReporter::progress(progress);
  }
  std::function<void(const vcenter::Progress&)> on_progress;
};

json vms(int count, json more = json::array()) {
  for (int i = 1; i <= count; ++i) more.push_back(vm("vm-" + std::to_string(i)));
  return more;
}

// The simulator's tasks by the object they act on.
std::map<std::string, std::vector<json>> tasks_by_object(const testbed::Vcsim& vcsim) {
  std::map<std::string, std::vector<json>> by_object;
  const json log = vcsim.tasks();
  for (const json& task : log["tasks"]) {
    by_object[task["object"].get<std::string>()].push_back(task);
  }
  return by_object;
}

// The lines after the opening line, cut into blocks at each object's label line.
Blocks blocks_of(const Strings& lines, std::size_t from) {
  Blocks blocks;
  const std::string label_head = line(kLabel, "@@").substr(0, line(kLabel, "@@").find("@@"));
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i].starts_with(label_head) || blocks.empty()) blocks.emplace_back();
    blocks.back().push_back(lines[i]);
  }
  return blocks;
}

Strings created_block(const std::string& vm_name, const std::string& snapshot) {
  return {line(kLabel, vm_name), completed("Creating snapshot"),
          line("<green>Snapshot '{}' created successfully for VM '{}'</green>", snapshot, vm_name)};
}

// Eight names (one missing, one given twice, one that two VMs share, one whose task fails)
// with three tasks at once: never more than three run, each object is done once and shown
// as one block of its own lines, the results follow the order given, and the transient
// line of counts is written over in place on a terminal.
TEST(ParallelTwin, KeepsTheBoundAndShowsEachObjectAsOneBlock) {
  json spec = vms(5);
  json shared_a = vm("twin");
  shared_a["folder"] = "a";
  json shared_b = vm("twin");
  shared_b["folder"] = "b";
  spec.push_back(shared_a);
  spec.push_back(shared_b);
  testbed::ManagerBed bed(inventory(spec));
  bed.vcsim.set_task_delay_ms(700);
  bed.vcsim.fail_next_task("CreateSnapshot_Task", "vm-3", "disk full");

  // The lines go to a console that is a terminal.
  std::ostringstream screen;
  terminal::Console terminal_console(screen, /*colour=*/true, /*transient=*/true);
  vcenter::ConsoleReporter on_terminal(terminal_console);
  testbed::RecordingReporter recording(&on_terminal);
  bed.manager->set_reporter(&recording);
  bed.manager->set_parallel(3);

  const Strings names = {"vm-5", "vm-1", "twin", "vm-3", "missing", "vm-2", "twin", "vm-4"};
  const vcenter::Results results = bed.manager->create_snapshot_multiple(names, "p");

  EXPECT_EQ(results.entries(), (Entries{{"vm-5", true},
                                        {"vm-1", true},
                                        {"twin", true},
                                        {"vm-3", false},
                                        {"missing", false},
                                        {"vm-2", true},
                                        {"vm-4", true}}));
  EXPECT_EQ(results.reason("vm-3"), "disk full");

  // The bound held and was used; every VM had one task, the shared name's first VM two,
  // one after the other.
  const json log = bed.vcsim.tasks();
  EXPECT_EQ(log["max_in_flight"], 3);
  auto by_object = tasks_by_object(bed.vcsim);
  for (const char* name : {"vm-1", "vm-2", "vm-3", "vm-4", "vm-5"}) {
    EXPECT_EQ(by_object[name].size(), 1u) << name;
  }
  ASSERT_EQ(by_object["twin"].size(), 2u);
  EXPECT_GE(by_object["twin"][1]["started_ms"].get<long>(),
            by_object["twin"][0]["ended_ms"].get<long>());
  EXPECT_EQ(bed.snapshots("vm-2").size(), 1u);
  EXPECT_TRUE(bed.snapshots("vm-3").empty());

  // Transient lines removed, what is left is the opening line and one block per object.
  std::string text = screen.str();
  EXPECT_THAT(text,
              ::testing::HasSubstr(
                  "\r" + line("<blue>running {}, done {} of {}</blue>", "3", "0", "8") + "\x1b[K"));
  text = testbed::erase_matches(text, "\r[^\r\n]*?\x1b\\[K");
  const Strings lines = testbed::split_lines(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], line("<blue>Creating snapshot '{}' for {} VM(s)...</blue>", "p", "8"));
  const std::string shared =
      line("<yellow>{} VMs share the name '{}'; the first in inventory order is used</yellow>", "2",
           "twin");
  Strings twin = created_block("twin", "p");
  twin.insert(twin.begin() + 1, shared);
  Blocks expected = {
      created_block("vm-5", "p"),
      created_block("vm-1", "p"),
      twin,
      {line(kLabel, "vm-3"), error_during("Creating snapshot", "disk full"),
       line("<red>Failed to create snapshot: </red><yellow>{}</yellow>", "disk full")},
      {line(kLabel, "missing"), vm_not_found("missing")},
      created_block("vm-2", "p"),
      twin,
      created_block("vm-4", "p")};
  Blocks shown = blocks_of(lines, 1);
  std::sort(expected.begin(), expected.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, expected);
}

// A deletion of running VMs: each power-off is a task in flight of its own, so the next VM's
// power-off starts without waiting for it, and each VM's block holds its power-off's lines
// before its deletion's. A power-off that fails is reported as such, and the deletion goes
// ahead as it does one VM at a time.
TEST(ParallelTwin, APowerOffBeforeADeletionDoesNotHoldTheBatch) {
  json spec = json::array();
  for (const char* name : {"run-1", "run-2", "off-3", "run-4"}) {
    json one = vm(name);
    one["power_state"] = name[0] == 'r' ? "poweredOn" : "poweredOff";
    spec.push_back(one);
  }
  testbed::ManagerBed bed(inventory(spec));
  bed.vcsim.set_task_delay_ms(400);
  bed.vcsim.fail_next_task("PowerOffVM_Task", "run-4", "stuck");
  bed.manager->set_parallel(2);

  const vcenter::Results results =
      bed.manager->delete_vm_multiple({"run-1", "run-2", "off-3", "run-4"});

  const Entries done = results.entries();
  ASSERT_EQ(done.size(), 4u);
  EXPECT_EQ(Entries(done.begin(), done.begin() + 3),
            (Entries{{"run-1", true}, {"run-2", true}, {"off-3", true}}));
  const json log = bed.vcsim.tasks();
  ASSERT_EQ(log["tasks"].size(), 7u) << log.dump(2);
  EXPECT_EQ(tasks_by_object(bed.vcsim)["run-4"].size(), 2u);  // the deletion went ahead
  EXPECT_EQ(log["tasks"][0]["method"], "PowerOffVM_Task");
  EXPECT_EQ(log["tasks"][1]["method"], "PowerOffVM_Task");
  EXPECT_EQ(log["max_in_flight"], 2);
  for (const char* name : {"run-1", "run-2", "off-3"}) EXPECT_TRUE(bed.vm_state(name).is_null());

  const Strings lines = bed.take_lines();
  for (const char* name : {"run-1", "run-2"}) {
    const Strings block = {
        line("<yellow>Deleting VM: </yellow><cyan>{}</cyan>", name), completed("Powering off VM"),
        line("<green>VM '{}' powered off successfully</green>", name), completed("Destroying VM"),
        line("<green>VM '{}' deleted successfully</green>", name)};
    auto at = std::search(lines.begin(), lines.end(), block.begin(), block.end());
    EXPECT_NE(at, lines.end()) << name << "\n" << ::testing::PrintToString(lines);
  }
  const Strings failed = {line("<yellow>Deleting VM: </yellow><cyan>{}</cyan>", "run-4"),
                          error_during("Powering off VM", "stuck"),
                          line("<red>Failed to power off VM: </red><yellow>{}</yellow>", "stuck")};
  EXPECT_NE(std::search(lines.begin(), lines.end(), failed.begin(), failed.end()), lines.end())
      << ::testing::PrintToString(lines);
}

// vCenter ends the session mid-batch, in the wait on every task or as a new task's filter
// is made while another task's filter is held: the batch goes on in a new session, no task
// is started twice and none is lost.
TEST(ParallelTwin, ASessionEndedMidBatchLosesNoTaskAndStartsNoneTwice) {
  struct Case {
    const char* method;  // the call that finds the session ended
    int skip;            // calls of it that go through first
  };
  for (const Case& c : {Case{"WaitForUpdatesEx", 0}, Case{"CreateFilter", 1}}) {
    SCOPED_TRACE(c.method);
    testbed::ManagerBed bed(inventory(vms(5)));
    bed.vcsim.set_task_delay_ms(600);
    bed.vcsim.end_session_at(c.method, c.skip);
    vcenter::ConsoleReporter console(bed.out.console);
    testbed::RecordingReporter recording(&console);
    bed.manager->set_reporter(&recording);
    bed.manager->set_parallel(3);

    const Strings names = {"vm-1", "vm-2", "vm-3", "vm-4", "vm-5"};
    const vcenter::Results results = bed.manager->create_snapshot_multiple(names, "s");

    Entries all_ok;
    for (const std::string& name : names) all_ok.emplace_back(name, true);
    EXPECT_EQ(results.entries(), all_ok);
    auto by_object = tasks_by_object(bed.vcsim);
    for (const std::string& name : names) {
      EXPECT_EQ(by_object[name].size(), 1u) << name;
      EXPECT_EQ(bed.snapshots(name).size(), 1u) << name;
    }
    EXPECT_LE(bed.vcsim.tasks()["max_in_flight"], 3);
    const Strings lines = bed.take_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         line("<yellow>The vCenter session had expired and was opened "
                              "again</yellow>")),
              1);
    EXPECT_EQ(recording.outcomes.size(), names.size());
  }
}

// Ctrl-C while tasks run: no task starts after it, each task left running on vCenter is
// named with its id, every filter is destroyed, and the interrupt goes on up with the
// session still open for the log-out.
TEST(ParallelTwin, AnInterruptStartsNoNewTaskAndNamesTheTasksLeftRunning) {
  testbed::ManagerBed bed(inventory(vms(6)));
  bed.vcsim.set_task_delay_ms(3000);
  vcenter::ConsoleReporter console(bed.out.console);
  HookReporter hook(&console);
  // Pressed when the first three tasks run, as the counts first show.
  hook.on_progress = [](const vcenter::Progress& progress) {
    if (!progress.lasting && progress.operation == "create_snapshot") base::request_interrupt();
  };
  bed.manager->set_reporter(&hook);
  bed.manager->set_parallel(3);

  EXPECT_THROW(
      bed.manager->create_snapshot_multiple({"vm-1", "vm-2", "vm-3", "vm-4", "vm-5", "vm-6"}, "s"),
      base::Interrupted);
  base::clear_interrupt();

  // What vCenter started is what the lines name, each with its task's id.
  Strings running;
  const json log = bed.vcsim.tasks();
  for (const json& task : log["tasks"]) {
    EXPECT_TRUE(task["ended_ms"].is_null()) << task.dump();
    running.push_back(
        line("<yellow>Still running on vCenter: </yellow><cyan>{}</cyan>"
             "<yellow> ({})</yellow>",
             task["object"].get<std::string>(), task["task"].get<std::string>()));
  }
  EXPECT_EQ(running.size(), 3u);
  const Strings lines = bed.take_lines();
  Strings still;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(still),
               [](const std::string& l) { return l.find("Still running") != std::string::npos; });
  EXPECT_EQ(still, running);
  EXPECT_TRUE(hook.outcomes.empty());
  EXPECT_EQ(bed.vcsim.calls("DestroyPropertyFilter"), bed.vcsim.calls("CreateFilter"));
  EXPECT_GT(bed.vcsim.calls("CreateFilter"), 0);

  bed.manager->disconnect();
  EXPECT_THAT(bed.take_lines(),
              ::testing::ElementsAre(line("<green>Disconnected from vCenter</green>")));
}

// A dry run with several tasks at once goes as far as one at a time: each object's outcome
// says what would be done, and vCenter starts nothing.
TEST(ParallelTwin, ADryRunStartsNoTask) {
  testbed::ManagerBed bed(inventory(vms(3)));
  vcenter::VCenterSnapshotManager dry(
      bed.vcsim.host(), bed.vcsim.username(), bed.vcsim.password(), 443,
      vcenter::ManagerSettings{.max_task_wait = std::chrono::seconds(1),
                               .parallel = 3,
                               .console = &bed.out.console,
                               .transport = net::make_http_client,
                               .dry_run = true});
  ASSERT_TRUE(dry.connect());
  const Strings names = {"vm-1", "vm-2", "vm-3"};
  const vcenter::Results results = dry.create_snapshot_multiple(names, "s");
  Entries all_ok;
  for (const std::string& name : names) all_ok.emplace_back(name, true);
  EXPECT_EQ(results.entries(), all_ok);
  EXPECT_TRUE(bed.vcsim.tasks()["tasks"].empty());
  EXPECT_TRUE(bed.snapshots("vm-1").empty());
}

}  // namespace
}  // namespace ops_test
