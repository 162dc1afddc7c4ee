// The branches of the manager's one-object operations over a scripted vCenter: what is
// not found, what has nothing to do, a task's error, a failure on the way and an
// interrupt during the wait, each with the calls it makes and the lines it prints.
#include "vcenter/task_steps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/interrupt.h"
#include "net/transport.h"
#include "operation_lines.h"
#include "support/fake_vcenter.h"

namespace ops_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Strings = std::vector<std::string>;
using Operation = std::function<bool(vcenter::VCenterSnapshotManager&, const std::string&)>;
namespace sa = soap_answers;

// The calls of a look-up by name that scans the view.
const Strings kLookUpScan{"CreateContainerView", "RetrievePropertiesEx", "DestroyView"};

Strings joined(Strings first, const Strings& more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

std::string power_page(const std::string& power_state) {
  return sa::property_page(
      {sa::object("VirtualMachine", "vm-1",
                  {{"runtime.powerState", power_state, "VirtualMachinePowerState"}})});
}

const std::vector<std::string> kOtherNames{sa::named_vm("vm-2", "db"), sa::named_vm("vm-3", "WEB")};

TEST(TaskSteps, WhatIsNotFoundGivesItsLineAndStartsNothing) {
  const std::string host_missing = line("<red>Host '{}' not found</red>", "web");
  struct Case {
    const char* what;
    Operation run;
    Strings lines;
  };
  const std::vector<Case> cases{
      {"start", [](auto& m, auto& n) { return m.start_vm(n); }, {vm_not_found("web")}},
      {"stop", [](auto& m, auto& n) { return m.stop_vm(n); }, {vm_not_found("web")}},
      {"power off", [](auto& m, auto& n) { return m.power_off_vm(n); }, {vm_not_found("web")}},
      {"delete", [](auto& m, auto& n) { return m.delete_vm(n); }, {vm_not_found("web")}},
      {"snapshot",
       [](auto& m, auto& n) { return m.create_snapshot(n, "s1"); },
       {vm_not_found("web")}},
      {"delete all snapshots",
       [](auto& m, auto& n) { return m.delete_all_snapshots(n); },
       {vm_not_found("web")}},
      {"shutdown host",
       [](auto& m, auto& n) { return m.shutdown_host(n); },
       {"HOST : web", host_missing}},
      {"restart host", [](auto& m, auto& n) { return m.restart_host(n); }, {host_missing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testbed::FakeVcenter bed;
    // Only names that differ from the one asked for, if only in case.
    bed.then_names(kOtherNames);
    EXPECT_FALSE(c.run(*bed.manager, "web"));
    EXPECT_EQ(bed.take_lines(), c.lines);
    EXPECT_EQ(bed.take_methods(), kLookUpScan);
  }
}

TEST(TaskSteps, AnObjectAlreadyInTheWantedStateStartsNoTask) {
  const std::string already_off = line("<yellow>VM '{}' is already powered off</yellow>", "web");
  struct Case {
    const char* what;
    Operation run;
    std::string state;
    Strings lines;
    Strings methods;  // after the look-up and the power state's read
  };
  const std::vector<Case> cases{
      {"start a running VM",
       [](auto& m, auto& n) { return m.start_vm(n); },
       "poweredOn",
       {line("<yellow>VM '{}' is already running</yellow>", "web")},
       {}},
      {"power off a stopped VM",
       [](auto& m, auto& n) { return m.power_off_vm(n); },
       "poweredOff",
       {already_off},
       {}},
      {"stop a stopped VM",
       [](auto& m, auto& n) { return m.stop_vm(n); },
       "poweredOff",
       {already_off},
       {}},
      // Deleting a stopped VM needs no power-off first: the destroy alone.
      {"delete a stopped VM",
       [](auto& m, auto& n) { return m.delete_vm(n); },
       "poweredOff",
       {already_off, completed("Destroying VM"),
        line("<green>VM '{}' deleted successfully</green>", "web")},
       {"Destroy_Task"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testbed::FakeVcenter bed;
    bed.then_names({sa::named_vm("vm-1", "web")}).then(power_page(c.state));
    if (!c.methods.empty()) bed.then(sa::task_started(c.methods.front()));
    bed.task_is("success");
    EXPECT_TRUE(c.run(*bed.manager, "web"));
    EXPECT_EQ(bed.take_lines(), c.lines);
    EXPECT_EQ(bed.take_methods(), joined(joined(kLookUpScan, {"RetrievePropertiesEx"}), c.methods));
  }
}

TEST(TaskSteps, ATaskErrorGivesTheWaitLineThenTheFailureLine) {
  const std::string error = "Host is in <maintenance> & locked";
  struct Case {
    const char* what;
    Operation run;
    Strings before_task;  // answers between the look-up and the task
    std::string method;
    std::string operation;
    std::string failure;
  };
  const std::vector<Case> cases{
      {"start",
       [](auto& m, auto& n) { return m.start_vm(n); },
       {power_page("poweredOff")},
       "PowerOnVM_Task",
       "Starting VM",
       "<red>Failed to start VM: </red><yellow>{}</yellow>"},
      {"power off",
       [](auto& m, auto& n) { return m.power_off_vm(n); },
       {power_page("poweredOn")},
       "PowerOffVM_Task",
       "Powering off VM",
       "<red>Failed to power off VM: </red><yellow>{}</yellow>"},
      {"snapshot",
       [](auto& m, auto& n) { return m.create_snapshot(n, "s1"); },
       {},
       "CreateSnapshot_Task",
       "Creating snapshot",
       "<red>Failed to create snapshot: </red><yellow>{}</yellow>"},
      {"restart host",
       [](auto& m, auto& n) { return m.restart_host(n); },
       {},
       "RebootHost_Task",
       "Restarting host",
       "<red>Failed to restart host: </red><yellow>{}</yellow>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testbed::FakeVcenter bed;
    bed.then_names({sa::named_vm("vm-1", "web")});
    for (const std::string& answer : c.before_task) bed.then(answer);
    bed.then(sa::task_started(c.method));
    bed.task_is("error", error);
    EXPECT_FALSE(c.run(*bed.manager, "web"));
    EXPECT_THAT(bed.take_lines(),
                ElementsAre(error_during(c.operation, error), line(c.failure, error)));
    const Strings methods = bed.take_methods();
    EXPECT_EQ(methods.back(), c.method);
  }
}

// Whatever fails between the look-up and the outcome becomes the operation's error line:
// a fault, an answer without a task, a broken transfer.
TEST(TaskSteps, AFailureOnTheWayGivesTheOperationsErrorLine) {
  const std::string starting = "<red>Error starting VM: </red><yellow>{}</yellow>";
  struct Case {
    const char* what;
    std::vector<std::function<void(testbed::FakeVcenter&)>> script;  // after the look-up
    std::string error;
  };
  auto answer = [](std::string text) {
    return [text](testbed::FakeVcenter& bed) { bed.then(text); };
  };
  const std::vector<Case> cases{
      {"the power state's read is refused",
       {answer(sa::fault("NoPermission", "Permission to perform this operation was denied."))},
       "NoPermission: Permission to perform this operation was denied."},
      {"the task method returns no task",
       {answer(power_page("poweredOff")), answer(sa::empty("PowerOnVM_Task"))},
       "PowerOnVM_Task returned no task"},
      {"the transfer breaks",
       {answer(power_page("poweredOff")),
        [](testbed::FakeVcenter& bed) {
          bed.then([](const testbed::SentRequest&) -> net::Response {
            throw net::HttpError("vCenter at 127.0.0.1:443: Connection reset by peer");
          });
        }},
       "vCenter at 127.0.0.1:443: Connection reset by peer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testbed::FakeVcenter bed;
    bed.then_names({sa::named_vm("vm-1", "web")});
    for (const auto& step : c.script) step(bed);
    EXPECT_FALSE(bed.manager->start_vm("web"));
    EXPECT_THAT(bed.take_lines(), ElementsAre(line(starting, c.error)));
  }
}

// An interrupt ends the run: the wait destroys its filter and lets it through, and no
// operation prints it as its own failure.
TEST(TaskSteps, AnInterruptDuringTheWaitGoesUpAndLeavesNoFilter) {
  testbed::FakeVcenter bed;
  bed.then_names({sa::named_vm("vm-1", "web")})
      .then(sa::task_started("CreateSnapshot_Task"))
      .then(sa::filter_made())
      .then([](const testbed::SentRequest&) -> net::Response { throw base::Interrupted(); })
      .then(sa::empty("DestroyPropertyFilter"));
  bed.task_is("running");
  EXPECT_THROW(bed.manager->create_snapshot("web", "s1"), base::Interrupted);
  EXPECT_THAT(bed.take_methods(),
              ElementsAreArray(joined(kLookUpScan, {"CreateSnapshot_Task", "CreateFilter",
                                                    "WaitForUpdatesEx", "DestroyPropertyFilter"})));
  EXPECT_THAT(bed.take_lines(), ::testing::IsEmpty());
}

// Ctrl-C while a clean-up runs after a failure that is not an interrupt (vCenter stalled, and
// the filter's or view's removal waits on it): the clean-up swallows its own failures, but
// the interrupt stays, so that no task starts after it and the run ends.
TEST(TaskSteps, AnInterruptDuringACleanUpStopsTheRunBeforeTheNextTask) {
  const auto stalled = [](const testbed::SentRequest&) -> net::Response {
    throw net::HttpError("vCenter at 127.0.0.1:443: the answer arrives too slowly");
  };
  const auto interrupted = [](const testbed::SentRequest&) -> net::Response {
    throw base::Interrupted();
  };
  struct Case {
    const char* what;
    std::function<void(testbed::FakeVcenter&)> script;
    std::function<void(vcenter::VCenterSnapshotManager&)> run;
    Strings methods;
  };
  const std::vector<Case> cases{
      // The power-off's wait fails and its filter's removal is interrupted: the deletion of
      // the VM that follows must not start.
      {"the filter of the power-off before a deletion",
       [&](testbed::FakeVcenter& bed) {
         bed.then_names({sa::named_vm("vm-1", "web")})
             .then(power_page("poweredOn"))
             .then(sa::task_started("PowerOffVM_Task"))
             .then(sa::filter_made())
             .then(stalled)
             .then(interrupted);
         bed.task_is("running");
       },
       [](auto& m) { m.delete_vm("web"); },
       joined(kLookUpScan, {"RetrievePropertiesEx", "PowerOffVM_Task", "CreateFilter",
                            "WaitForUpdatesEx", "DestroyPropertyFilter"})},
      // The first VM's look-up fails and its view's removal is interrupted: the second VM is
      // looked up (a read), but its deletion must not start.
      {"the view of a look-up among several VMs",
       [&](testbed::FakeVcenter& bed) {
         bed.then(sa::view_made()).then(stalled).then(interrupted);
         bed.then_names({sa::named_vm("vm-1", "web")}).then(power_page("poweredOff"));
       },
       [](auto& m) {
         m.delete_vm_multiple({"db", "web"});
       },
       joined(joined(kLookUpScan, kLookUpScan), {"RetrievePropertiesEx"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testbed::FakeVcenter bed;
    c.script(bed);
    EXPECT_THROW(c.run(*bed.manager), base::Interrupted);
    EXPECT_EQ(bed.take_methods(), c.methods);
    EXPECT_FALSE(base::interrupt_requested()) << "taken by the throw";
  }
}

}  // namespace
}  // namespace ops_test
