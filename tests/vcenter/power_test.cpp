// The manager's VM power, VM deletion and host operations against the simulator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/interrupt.h"
#include "operation_lines.h"
#include "terminal/interrupt.h"

namespace ops_test {
namespace {

using nlohmann::json;
using testbed::inventory;
using testbed::vm;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::MatchesRegex;
using Op = std::function<bool(vcenter::VCenterSnapshotManager&, const std::string&)>;

// Runs the manager's power, deletion and host operations against a simulated vCenter and checks
// what comes back, which lines are shown and what state the simulator is left in. The fixture
// builds a new bed from one inventory for each test, and table-driven tests then run their cases
// in turn on that bed. Because those cases share it, captured lines are cleared before each one
// and VMs are kept apart where an operation changes them. Failures are planted in the simulator
// before the call that is to meet them.
const std::vector<std::string> kStates{"poweredOn", "poweredOff", "suspended"};

// One VM per operation and starting state; names carry markup characters and UTF-8 so
// that every look-up and line below also shows them reaching vCenter and the screen as typed.
std::string vm_for(const std::string& op, const std::string& state) {
  // The inventory and the tests both build names here, so a test must pass an operation and state
  // that power_inventory loops over; any other pair gives a name no VM has.
  return op + " <" + state + "> & \"ü\"";
}

// Four operations times three states give twelve VMs, and the named ones bring the total to
// sixteen. With a VM for each pair, one case can delete or switch its VM without changing the
// starting state of another.
json power_inventory() {
  json vms = json::array();
  for (const char* op : {"start", "stop", "poweroff", "delete"}) {
    for (const std::string& state : kStates) vms.push_back(vm(vm_for(op, state), state));
  }
  vms.push_back(vm("web-a", "poweredOn"));
  vms.push_back(vm("web-b", "poweredOn"));
  // One name in two folders: the first, running, is the one acted on.
  vms.push_back({{"name", "twin"}, {"folder", "a"}, {"power_state", "poweredOn"}});
  vms.push_back({{"name", "twin"}, {"folder", "b"}, {"power_state", "poweredOn"}});
  return vms;
}

std::vector<std::string> hosts() { return {"esx-01", "esx-02"}; }

// Here and in the builders below, the name is passed as a value next to the template instead of
// being joined into it, so the angle brackets of a vm_for name stay apart from the colour tags.
std::string already_running(const std::string& n) {
  return line("<yellow>VM '{}' is already running</yellow>", n);
}
std::string already_off(const std::string& n) {
  return line("<yellow>VM '{}' is already powered off</yellow>", n);
}
std::string started(const std::string& n) {
  return line("<green>VM '{}' started successfully</green>", n);
}
std::string powered_off(const std::string& n) {
  return line("<green>VM '{}' powered off successfully</green>", n);
}
std::string deleted(const std::string& n) {
  return line("<green>VM '{}' deleted successfully</green>", n);
}
// Worded as a request because a guest shutdown is only asked for: unlike the other operations, it
// has no task whose completion line could come first.
std::string shutdown_requested(const std::string& n) {
  return line("<green>VM '{}' shutdown requested successfully</green>", n);
}

class PowerOps : public ::testing::Test {
 protected:
  void SetUp() override { bed_.emplace(inventory(power_inventory(), hosts())); }
  // A deleted VM reads as "gone", so the tables can treat deletion as one more end state. The
  // look-up is by name alone, which matters for the shared name twin.
  std::string power_state(const std::string& name) const {
    const json state = bed_->vm_state(name);
    return state.is_null() ? "gone" : state["power_state"].get<std::string>();
  }
  // An unknown host gives "missing" and a host with no recorded state gives an empty string, so a
  // wrong name in a test can't be mistaken for a host that was never touched.
  std::string host_state(const std::string& name) const {
    const json inventory = bed_->vcsim.inventory();
    for (const json& h : inventory["hosts"]) {
      if (h["name"] == name) return h.value("state", "");
    }
    return "missing";
  }
  // Empty until SetUp fills it; the helpers and tests dereference it without a check.
  std::optional<testbed::ManagerBed> bed_;
};

TEST_F(PowerOps, EachOperationFromEachPowerState) {
  // The expected lines are a function of the VM name, because the loop derives that name from the
  // operation and state instead of storing it in the table.
  struct Case {
    std::string op;
    std::string state;
    Op run;
    std::function<std::vector<std::string>(const std::string&)> expected;
    std::string state_after;
  };
  const Op start_vm = [](auto& m, const std::string& n) { return m.start_vm(n); };
  const Op stop_vm = [](auto& m, const std::string& n) { return m.stop_vm(n); };
  const Op power_off_vm = [](auto& m, const std::string& n) { return m.power_off_vm(n); };
  const Op delete_vm = [](auto& m, const std::string& n) { return m.delete_vm(n); };
  auto start_lines = [](const std::string& n) {
    return std::vector<std::string>{completed("Starting VM"), started(n)};
  };
  auto off_lines = [](const std::string& n) {
    return std::vector<std::string>{completed("Powering off VM"), powered_off(n)};
  };
  auto delete_running = [](const std::string& n) {
    return std::vector<std::string>{completed("Powering off VM"), powered_off(n),
                                    completed("Destroying VM"), deleted(n)};
  };
  // A suspended VM counts as not yet off: start brings it to poweredOn, stop and power-off both
  // act on it, and delete powers it off first. Deleting a VM that is already off still shows the
  // "already powered off" line before the destroy.
  const std::vector<Case> cases{
      {"start", "poweredOn", start_vm, [](auto& n) { return std::vector{already_running(n)}; },
       "poweredOn"},
      {"start", "poweredOff", start_vm, start_lines, "poweredOn"},
      {"start", "suspended", start_vm, start_lines, "poweredOn"},
      {"stop", "poweredOn", stop_vm, [](auto& n) { return std::vector{shutdown_requested(n)}; },
       "poweredOff"},
      {"stop", "poweredOff", stop_vm, [](auto& n) { return std::vector{already_off(n)}; },
       "poweredOff"},
      {"stop", "suspended", stop_vm, [](auto& n) { return std::vector{shutdown_requested(n)}; },
       "poweredOff"},
      {"poweroff", "poweredOn", power_off_vm, off_lines, "poweredOff"},
      {"poweroff", "poweredOff", power_off_vm, [](auto& n) { return std::vector{already_off(n)}; },
       "poweredOff"},
      {"poweroff", "suspended", power_off_vm, off_lines, "poweredOff"},
      {"delete", "poweredOn", delete_vm, delete_running, "gone"},
      {"delete", "poweredOff", delete_vm,
       [](auto& n) {
         return std::vector{already_off(n), completed("Destroying VM"), deleted(n)};
       },
       "gone"},
      {"delete", "suspended", delete_vm, delete_running, "gone"},
  };
  for (const Case& c : cases) {
    const std::string name = vm_for(c.op, c.state);
    // Drops the lines of the case before; the exact comparison below would otherwise see them too.
    bed_->clear();
    EXPECT_TRUE(c.run(*bed_->manager, name)) << name;
    EXPECT_THAT(bed_->lines(), ElementsAreArray(c.expected(name))) << name;
    EXPECT_EQ(power_state(name), c.state_after) << name;
  }
}

TEST_F(PowerOps, TaskErrorsGiveTheWaitLineThenTheFailureLine) {
  struct Case {
    std::string method;
    std::string object;
    Op run;
    std::string operation;
    std::string failure;
  };
  // The VM for Destroy_Task starts powered off, so no power-off task runs ahead of the destroy and
  // the planted failure is the only one the deletion meets.
  const std::vector<Case> cases{
      {"PowerOnVM_Task", vm_for("start", "poweredOff"),
       [](auto& m, auto& n) { return m.start_vm(n); }, "Starting VM",
       "<red>Failed to start VM: </red><yellow>{}</yellow>"},
      {"PowerOffVM_Task", "web-a", [](auto& m, auto& n) { return m.power_off_vm(n); },
       "Powering off VM", "<red>Failed to power off VM: </red><yellow>{}</yellow>"},
      {"Destroy_Task", vm_for("delete", "poweredOff"),
       [](auto& m, auto& n) { return m.delete_vm(n); }, "Destroying VM",
       "<red>Failed to delete VM: </red><yellow>{}</yellow>"},
      {"ShutdownHost_Task", "esx-01", [](auto& m, auto& n) { return m.shutdown_host(n); },
       "Shutting down host", "<red>Failed to shutdown host: </red><yellow>{}</yellow>"},
      {"RebootHost_Task", "esx-02", [](auto& m, auto& n) { return m.restart_host(n); },
       "Restarting host", "<red>Failed to restart host: </red><yellow>{}</yellow>"},
  };
  for (const Case& c : cases) {
    // The message carries angle brackets and an ampersand, so both the wait line and the failure
    // line must show vCenter's text unchanged instead of reading part of it as markup.
    bed_->vcsim.fail_next_task(c.method, c.object, "Host is in <maintenance> & locked");
    bed_->clear();
    EXPECT_FALSE(c.run(*bed_->manager, c.object)) << c.method;
    const auto out = bed_->lines();
    // Must stop the test when it fails: with fewer than two lines, the iterator two before the end
    // would lie outside the vector.
    ASSERT_GE(out.size(), 2u) << c.method;
    // Only the last two lines: delete_vm and shutdown_host print lines of their own before.
    EXPECT_THAT(std::vector(out.end() - 2, out.end()),
                ElementsAre(error_during(c.operation, "Host is in <maintenance> & locked"),
                            line(c.failure, "Host is in <maintenance> & locked")))
        << c.method;
  }
  // A failed task must leave its object alone: web-a still runs after the failed power-off, and
  // the VM whose destroy failed still exists.
  EXPECT_EQ(power_state("web-a"), "poweredOn");
  EXPECT_EQ(power_state(vm_for("delete", "poweredOff")), "poweredOff");
}

TEST_F(PowerOps, RefusedGuestShutdownIsAnError) {
  bed_->vcsim.refuse_next_call("ShutdownGuest", "web-a", "Guest tools are not running");
  EXPECT_FALSE(bed_->manager->stop_vm("web-a"));
  // The call itself is refused, so there is no task and no wait line, just the operation's error
  // line. The fault's type, InvalidState, is put in front of the planted message.
  EXPECT_THAT(bed_->lines(), ElementsAre(line("<red>Error stopping VM: </red><yellow>{}</yellow>",
                                              "InvalidState: Guest tools are not running")));
  EXPECT_EQ(power_state("web-a"), "poweredOn");
}

// The power-off inside a deletion acts on the VM that the deletion found, and the shared
// name is told once.
TEST_F(PowerOps, DeletingARunningVmOfASharedNameSaysSoOnce) {
  EXPECT_TRUE(bed_->manager->delete_vm("twin"));
  EXPECT_THAT(bed_->lines(),
              ElementsAre(line("<yellow>{} VMs share the name '{}'; the first in inventory order "
                               "is used</yellow>",
                               2, "twin"),
                          completed("Powering off VM"), powered_off("twin"),
                          completed("Destroying VM"), deleted("twin")));
  // With the first twin deleted, the name now finds the one in folder b. "gone" would mean both
  // were deleted, and "poweredOff" that the power-off hit the wrong one.
  EXPECT_EQ(power_state("twin"), "poweredOn");  // the second one, untouched
}

TEST_F(PowerOps, DeleteGoesAheadWhenThePowerOffFails) {
  bed_->vcsim.fail_next_task("PowerOffVM_Task", "web-a", "Cannot power off");
  // The result isn't checked, since it depends on whether the simulator destroys a VM that is
  // still running; the third line below may be either answer.
  bed_->manager->delete_vm("web-a");
  const auto out = bed_->lines();
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[0], error_during("Powering off VM", "Cannot power off"));
  EXPECT_EQ(out[1],
            line("<red>Failed to power off VM: </red><yellow>{}</yellow>", "Cannot power off"));
  EXPECT_EQ(bed_->vcsim.calls("Destroy_Task"),
            1);  // the destroy was still started; vCenter decides
  EXPECT_TRUE(out[2] == completed("Destroying VM") ||
              shows_any_value(out[2], "<red>Error during Destroying VM: </red><yellow>{}</yellow>"))
      << out[2];
}

TEST_F(PowerOps, HostOperationsPrintTheirLinesInOrder) {
  EXPECT_TRUE(bed_->manager->shutdown_host("esx-01"));
  auto out = bed_->lines();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "HOST : esx-01");
  // The task's id is not known in advance, so only its form is matched: the vim.Task prefix and
  // then an id without spaces.
  EXPECT_THAT(out[1], MatchesRegex(R"(HOST1 : vim\.Task:[^ ]+)"));
  EXPECT_EQ(out[2], completed("Shutting down host"));
  EXPECT_EQ(out[3], line("<green>Host '{}' shutdown successfully</green>", "esx-01"));
  EXPECT_EQ(host_state("esx-01"), "shutdown");

  bed_->clear();
  EXPECT_TRUE(bed_->manager->restart_host("esx-02"));
  // Unlike the shutdown, a restart shows neither the HOST line nor the task line, and the exact
  // match fails if one appears.
  EXPECT_THAT(bed_->lines(),
              ElementsAre(completed("Restarting host"),
                          line("<green>Host '{}' restarted successfully</green>", "esx-02")));
  EXPECT_EQ(host_state("esx-02"), "rebooted");
}

TEST_F(PowerOps, OutcomeIsReadAfterARunningTaskHasEnded) {
  // The task is still running when the manager first waits on it, so success may be reported only
  // after a later update; reading the outcome too early would miss the completed line or find the
  // VM still on.
  bed_->vcsim.set_task_delay_ms(150);
  EXPECT_TRUE(bed_->manager->power_off_vm("web-a"));
  EXPECT_THAT(bed_->lines(), ElementsAre(completed("Powering off VM"), powered_off("web-a")));
  EXPECT_EQ(power_state("web-a"), "poweredOff");
}

// An interrupt ends the run: no operation may swallow it as its own failure.
TEST_F(PowerOps, InterruptIsNotReportedAsAFailure) {
  bed_->vcsim.set_task_delay_ms(2000);
  // Requested before the call, so the interrupt is already pending when the deletion begins, and
  // it must come out as an exception instead of a false return.
  base::request_interrupt();
  EXPECT_THROW(bed_->manager->delete_vm("web-a"), base::Interrupted);
  // The request isn't tied to this bed, so leaving it set could interrupt later tests.
  // EXPECT_THROW lets the test go on after a mismatch, so this line is reached even then.
  base::clear_interrupt();
  for (const std::string& shown : bed_->lines()) {
    EXPECT_THAT(shown, ::testing::Not(::testing::HasSubstr("Error"))) << shown;
  }
}

TEST_F(PowerOps, TwinOverTwoVmsWithOneFailure) {
  bed_->vcsim.fail_next_task("PowerOffVM_Task", "web-b", "Busy");
  const vcenter::Results results = bed_->manager->power_off_vm_multiple({"web-a", "web-b"});
  // One VM at a time here: all of web-a's lines come before web-b's label. The failure of web-b
  // gets its own two lines and leaves the success of web-a in the results.
  EXPECT_THAT(bed_->lines(),
              ElementsAre(line("<blue>Powering off {} VM(s)...</blue>", 2),
                          line("<yellow>Powering off VM: </yellow><cyan>{}</cyan>", "web-a"),
                          completed("Powering off VM"), powered_off("web-a"),
                          line("<yellow>Powering off VM: </yellow><cyan>{}</cyan>", "web-b"),
                          error_during("Powering off VM", "Busy"),
                          line("<red>Failed to power off VM: </red><yellow>{}</yellow>", "Busy")));
  EXPECT_EQ(results.entries(), (Entries{{"web-a", true}, {"web-b", false}}));
}

TEST_F(PowerOps, TwinsPrintTheirOpeningAndPerObjectLines) {
  using Twin = std::function<vcenter::Results(vcenter::VCenterSnapshotManager&,
                                              const std::vector<std::string>&)>;
  struct Case {
    Twin run;
    std::vector<std::string> expected;  // for one name that matches nothing
  };
  const std::string vm_missing = vm_not_found("ghost");
  const std::string host_missing = line("<red>Host '{}' not found</red>", "ghost");
  // The lists differ in two places: the deletion has no opening count line, and only the host
  // shutdown names the host before saying it wasn't found. That look-up worked and matched
  // nothing; when the look-up itself fails, the HOST line is absent, as the last test checks.
  const std::vector<Case> cases{
      {[](auto& m, auto& n) { return m.start_vm_multiple(n); },
       {line("<blue>Starting {} VM(s)...</blue>", 1),
        line("<yellow>Starting VM: </yellow><cyan>{}</cyan>", "ghost"), vm_missing}},
      {[](auto& m, auto& n) { return m.stop_vm_multiple(n); },
       {line("<blue>Stopping {} VM(s)...</blue>", 1),
        line("<yellow>Stopping VM: </yellow><cyan>{}</cyan>", "ghost"), vm_missing}},
      {[](auto& m, auto& n) { return m.power_off_vm_multiple(n); },
       {line("<blue>Powering off {} VM(s)...</blue>", 1),
        line("<yellow>Powering off VM: </yellow><cyan>{}</cyan>", "ghost"), vm_missing}},
      {[](auto& m, auto& n) { return m.delete_vm_multiple(n); },
       {line("<yellow>Deleting VM: </yellow><cyan>{}</cyan>", "ghost"), vm_missing}},
      {[](auto& m, auto& n) { return m.shutdown_host_multiple(n); },
       {line("<blue>Shutting down {} host(s)...</blue>", 1),
        line("<yellow>Shutting down host: </yellow><cyan>{}</cyan>", "ghost"), "HOST : ghost",
        host_missing}},
      {[](auto& m, auto& n) { return m.restart_host_multiple(n); },
       {line("<blue>Restarting {} host(s)...</blue>", 1),
        line("<yellow>Restarting host: </yellow><cyan>{}</cyan>", "ghost"), host_missing}},
  };
  for (const Case& c : cases) {
    bed_->clear();
    const vcenter::Results results = c.run(*bed_->manager, {"ghost"});
    EXPECT_EQ(bed_->lines(), c.expected);
    EXPECT_EQ(results.entries(), (Entries{{"ghost", false}}));
  }
}

TEST_F(PowerOps, RepeatedNamesAreHandledTwiceAndKeepTheirFirstPlace) {
  const vcenter::Results deleted_twice =
      bed_->manager->delete_vm_multiple({"web-b", "web-a", "web-b"});
  // The first pass deletes web-b and the second no longer finds it, so the later false replaces
  // the true while web-b keeps its place ahead of web-a. Three names give two entries.
  EXPECT_EQ(deleted_twice.entries(), (Entries{{"web-b", false}, {"web-a", true}}));
  EXPECT_EQ(bed_->lines().back(), vm_not_found("web-b"));
}

// After the session is gone every call fails: each operation shows its own error line,
// and shutdown_host prints no "HOST : " line when its look-up fails.
TEST_F(PowerOps, FailuresOnTheWayGiveEachOperationsErrorLine) {
  // web-a is in the inventory and running, so the failures below come from the closed session and
  // not from a missing VM or an unsuitable state.
  bed_->manager->disconnect();
  struct Case {
    Op run;
    std::string error;
  };
  const std::vector<Case> cases{
      {[](auto& m, auto& n) { return m.start_vm(n); },
       "<red>Error starting VM: </red><yellow>{}</yellow>"},
      {[](auto& m, auto& n) { return m.stop_vm(n); },
       "<red>Error stopping VM: </red><yellow>{}</yellow>"},
      {[](auto& m, auto& n) { return m.power_off_vm(n); },
       "<red>Error powering off VM: </red><yellow>{}</yellow>"},
      {[](auto& m, auto& n) { return m.delete_vm(n); },
       "<red>Error deleting VM: </red><yellow>{}</yellow>"},
      {[](auto& m, auto& n) { return m.shutdown_host(n); },
       "<red>Error shutting down host: </red><yellow>{}</yellow>"},
      {[](auto& m, auto& n) { return m.restart_host(n); },
       "<red>Error restarting host: </red><yellow>{}</yellow>"},
  };
  for (const Case& c : cases) {
    bed_->clear();
    EXPECT_FALSE(c.run(*bed_->manager, "web-a"));
    const auto out = bed_->lines();
    // Exactly one line also proves that shutdown_host printed no HOST line before its error. It
    // has to stop the test, because the checks below read the first element.
    ASSERT_EQ(out.size(), 1u) << c.error;
    EXPECT_TRUE(shows_any_value(out[0], c.error));
    // The template check above accepts any value, so this one ties the error to the lost session.
    EXPECT_THAT(out[0], ::testing::HasSubstr("NotAuthenticated"));
  }
}

}  // namespace
}  // namespace ops_test
