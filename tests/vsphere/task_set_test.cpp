// What the watch over several tasks makes of WaitForUpdatesEx answers: tasks that join and
// leave, one answer for all, a failure of one task, a session that vCenter ends, without a
// server.
#include "vsphere/task_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "base/failure.h"
#include "support/fake_transport.h"
#include "support/soap_answers.h"
#include "vsphere/soap_client.h"

namespace {

using soap_answers::change;
using soap_answers::filter_made;
using soap_answers::task_state;
using soap_answers::task_update;
using Strings = std::vector<std::string>;

void take_in(vsphere::TaskWatch& watch, const std::string& xml) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_embed_pcdata));
  watch.apply(doc.child("returnval"));
}

TEST(TaskWatch, FollowsTheChangesOfItsTaskOnly) {
  vsphere::TaskWatch watch({"Task", "task-7"});
  // Another task's end in the same answer changes nothing here.
  const std::string other =
      task_update("modify", change("info.state", "assign", "success"), "task-8");
  // A running task's info.error is there, unset.
  take_in(watch, soap_answers::update_set(
                     {other, task_update("enter", change("info.state", "assign", "running") +
                                                      change("info.error", "assign"))}));
  EXPECT_EQ(watch.info().state, "running");
  EXPECT_EQ(watch.info().error, "");
  EXPECT_FALSE(watch.info().progress);
  EXPECT_FALSE(watch.ended());

  take_in(watch, soap_answers::update_set(
                     {task_update("modify", change("info.progress", "assign", "40"))}));
  EXPECT_EQ(watch.info().progress, 40);
  take_in(watch,
          soap_answers::update_set({task_update("modify", change("info.progress", "remove"))}));
  EXPECT_FALSE(watch.info().progress);

  const std::string fault =
      "<fault xsi:type=\"SystemError\"><reason>disk</reason></fault>"
      "<localizedMessage>Disk &lt;full&gt;</localizedMessage>";
  take_in(watch, soap_answers::update_set(
                     {task_update("modify", change("info.state", "assign", "error") +
                                                change("info.error", "assign", fault))}));
  EXPECT_TRUE(watch.ended());
  EXPECT_EQ(watch.info().state, "error");
  EXPECT_EQ(watch.info().error, "Disk <full>");
}

TEST(TaskWatch, ATaskThatLeavesOrCannotBeReadIsAFailure) {
  struct Case {
    const char* what;
    std::string xml;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"left the view", soap_answers::update_set({task_update("leave", "")}),
       "Cannot read the state of task 'vim.Task:task-7': it no longer exists"},
      {"property missing",
       soap_answers::update_set(
           {task_update("enter",
                        "<missingSet><path>info.state</path><fault><fault "
                        "xsi:type=\"NoPermission\"/><localizedMessage>Permission to perform "
                        "this operation was denied.</localizedMessage></fault></missingSet>")}),
       "Cannot read the state of task 'vim.Task:task-7': Permission to perform this operation "
       "was denied."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vsphere::TaskWatch watch({"Task", "task-7"});
    try {
      take_in(watch, c.xml);
      ADD_FAILURE() << "no failure";
    } catch (const base::Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), c.text);
      // The trace names the place that found the task unreadable, not the text's maker.
      EXPECT_THAT(failure.where().function_name(), ::testing::HasSubstr("apply_object"));
    }
  }
}

vsphere::MoRef task(const std::string& id) { return {"Task", id}; }

std::string state_of(const std::string& id, const std::string& state) {
  return task_update("modify", change("info.state", "assign", state), id);
}

std::string destroyed() { return soap_answers::empty("DestroyPropertyFilter"); }

// A scripted vCenter and a set over it; `methods()` and `bodies(method)` tell what was sent.
struct SetBed {
  SetBed() : soap(vcenter, "https://127.0.0.1:8989/sdk"), set(soap, content, 1) {}
  SetBed& then(const std::string& answer) {
    vcenter.answer(soap_answers::status_of(answer), answer);
    return *this;
  }
  Strings methods() const {
    Strings all;
    for (const auto& request : vcenter.sent()) all.push_back(soap_answers::method_of(request));
    return all;
  }
  Strings bodies(const std::string& method) const {
    Strings all;
    for (const auto& request : vcenter.sent()) {
      if (soap_answers::method_of(request) == method) all.push_back(*request.body);
    }
    return all;
  }
  // The ids of the ended tasks, with "!" for one that failed.
  static Strings ids(const std::vector<vsphere::EndedTask>& ended) {
    Strings all;
    for (const auto& one : ended) all.push_back(one.task.value + (one.failure ? "!" : ""));
    return all;
  }

  testbed::FakeTransport vcenter;
  const vsphere::ServiceContent content = soap_answers::content();
  vsphere::SoapClient soap;
  vsphere::TaskSet set;
  Strings shown;  // "<task> <state> <progress>" as on_update saw them
  vsphere::TaskSet::OnUpdate on_update = [this](const vsphere::MoRef& t,
                                                const vsphere::TaskInfo& info) {
    shown.push_back(t.value + " " + info.state + " " + std::to_string(info.progress.value_or(-1)));
  };
};

// Three tasks join one after another and end in another order; each ends in the answer
// that tells of it, and only its filter is destroyed then.
TEST(TaskSet, TasksJoinAndLeaveOneWaitAnswersForAll) {
  SetBed bed;
  bed.then(task_state("running", "", "task-1"))
      .then(filter_made("f-1"))
      .then(task_state("running", "", "task-2"))
      .then(filter_made("f-2"));
  EXPECT_EQ(bed.set.add(task("task-1")).state, "running");
  bed.set.add(task("task-2"));
  // The first answer gives every value; task-2 ended at once.
  bed.then(soap_answers::updates({state_of("task-1", "running"), state_of("task-2", "success")}))
      .then(destroyed());
  EXPECT_EQ(SetBed::ids(bed.set.wait(bed.on_update)), Strings{"task-2"});
  EXPECT_EQ(bed.set.tasks(), std::vector<vsphere::MoRef>{task("task-1")});

  // A task that has ended at its first read takes no filter and is not held.
  bed.then(task_state("success", "", "task-3"));
  EXPECT_EQ(bed.set.add(task("task-3")).state, "success");
  bed.then(task_state("running", "", "task-4")).then(filter_made("f-4"));
  bed.set.add(task("task-4"));
  EXPECT_EQ(bed.set.size(), 2u);

  bed.then(soap_answers::updates(
               {task_update("modify", change("info.progress", "assign", "50"), "task-1")}))
      .then(soap_answers::updates(
          {state_of("task-4", "running"), task_update("modify",
                                                      change("info.state", "assign", "error") +
                                                          change("info.error", "assign",
                                                                 "<localizedMessage>disk full"
                                                                 "</localizedMessage>"),
                                                      "task-1")}))
      .then(destroyed());
  EXPECT_TRUE(bed.set.wait(bed.on_update).empty());
  const std::vector<vsphere::EndedTask> ended = bed.set.wait(bed.on_update);
  ASSERT_EQ(SetBed::ids(ended), Strings{"task-1"});
  EXPECT_EQ(ended[0].info.state, "error");
  EXPECT_EQ(ended[0].info.error, "disk full");
  // The filter's first answer repeats what the read showed: no update for it.
  EXPECT_EQ(bed.shown, Strings{"task-1 running 50"});

  EXPECT_EQ(bed.methods(),
            (Strings{"RetrievePropertiesEx", "CreateFilter", "RetrievePropertiesEx", "CreateFilter",
                     "WaitForUpdatesEx", "DestroyPropertyFilter", "RetrievePropertiesEx",
                     "RetrievePropertiesEx", "CreateFilter", "WaitForUpdatesEx", "WaitForUpdatesEx",
                     "DestroyPropertyFilter"}));
  const Strings destroys = bed.bodies("DestroyPropertyFilter");
  EXPECT_THAT(destroys[0], ::testing::HasSubstr(">f-2<"));
  EXPECT_THAT(destroys[1], ::testing::HasSubstr(">f-1<"));
  // One collector: after the first answer, every wait goes on from its version.
  const Strings waits = bed.bodies("WaitForUpdatesEx");
  EXPECT_THAT(waits[0], ::testing::Not(::testing::HasSubstr("<version>")));
  EXPECT_THAT(waits[1], ::testing::HasSubstr("<version>3</version>"));
  EXPECT_THAT(waits[2], ::testing::HasSubstr("<version>3</version>"));
  EXPECT_EQ(bed.vcenter.unused(), 0u);

  // What is still held is let go with its filter.
  bed.then(destroyed());
  bed.set.clear();
  EXPECT_TRUE(bed.set.empty());
  EXPECT_THAT(bed.bodies("DestroyPropertyFilter").back(), ::testing::HasSubstr(">f-4<"));
  EXPECT_EQ(bed.vcenter.unused(), 0u);
}

// Tasks started together join with one read and one filter: one that ended already is not
// held, and the group's filter goes when its last task has left. A read that fails for the
// group (one task is unknown) is made task by task, and only that task fails.
TEST(TaskSet, TasksThatJoinTogetherShareOneReadAndOneFilter) {
  using soap_answers::object;
  using soap_answers::property_page;
  auto running = [](const std::string& id) {
    return object("Task", id, {{"info.state", "running", "TaskInfoState"}});
  };
  SetBed bed;
  bed.then(property_page({running("task-1"),
                          object("Task", "task-2", {{"info.state", "success", "TaskInfoState"}}),
                          running("task-3")}))
      .then(filter_made("f-1"));
  const std::vector<vsphere::TaskSet::Joined> joined =
      bed.set.add_all({task("task-1"), task("task-2"), task("task-3")});
  ASSERT_EQ(joined.size(), 3u);
  EXPECT_EQ(joined[0].first.state, "running");
  EXPECT_EQ(joined[1].first.state, "success");
  EXPECT_EQ(joined[2].first.state, "running");
  EXPECT_EQ(bed.set.tasks(), (std::vector<vsphere::MoRef>{task("task-1"), task("task-3")}));
  const std::string spec = bed.bodies("CreateFilter").at(0);
  EXPECT_THAT(spec, ::testing::HasSubstr(">task-1<"));
  EXPECT_THAT(spec, ::testing::Not(::testing::HasSubstr(">task-2<")));
  EXPECT_THAT(spec, ::testing::HasSubstr(">task-3<"));

  // The first to end leaves the filter to the other; the last destroys it.
  bed.then(soap_answers::updates({state_of("task-1", "success"), state_of("task-3", "running")}));
  EXPECT_EQ(SetBed::ids(bed.set.wait(bed.on_update)), Strings{"task-1"});
  bed.then(soap_answers::updates({state_of("task-3", "success")})).then(destroyed());
  EXPECT_EQ(SetBed::ids(bed.set.wait(bed.on_update)), Strings{"task-3"});
  EXPECT_EQ(bed.methods(), (Strings{"RetrievePropertiesEx", "CreateFilter", "WaitForUpdatesEx",
                                    "WaitForUpdatesEx", "DestroyPropertyFilter"}));
  EXPECT_EQ(bed.vcenter.unused(), 0u);

  const std::string gone =
      soap_answers::fault("ManagedObjectNotFound", "The object has already been deleted");
  SetBed unknown;
  unknown.then(gone).then(task_state("running", "", "task-4")).then(gone).then(filter_made("f-2"));
  const std::vector<vsphere::TaskSet::Joined> apart =
      unknown.set.add_all({task("task-4"), task("task-5")});
  ASSERT_EQ(apart.size(), 2u);
  EXPECT_FALSE(apart[0].failure);
  ASSERT_TRUE(apart[1].failure);
  try {
    std::rethrow_exception(apart[1].failure);
  } catch (const vsphere::Fault& fault) {
    EXPECT_EQ(fault.fault_type(), "ManagedObjectNotFound");
  }
  EXPECT_EQ(unknown.set.tasks(), std::vector<vsphere::MoRef>{task("task-4")});
  EXPECT_EQ(unknown.vcenter.unused(), 0u);
  unknown.then(destroyed());
}

// A task that can no longer be followed leaves the set with its failure; the others stay.
TEST(TaskSet, ATaskThatCannotBeFollowedEndsAloneWithItsFailure) {
  struct Case {
    const char* what;
    Strings answers;  // after both tasks joined
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"left the view",
       {soap_answers::updates({task_update("leave", "", "task-2"), state_of("task-1", "running")}),
        destroyed()},
       "Cannot read the state of task 'vim.Task:task-2': it no longer exists"},
      {"unknown at the read after a wait that ran out",
       {soap_answers::updates({}), task_state("running", "", "task-1"),
        soap_answers::fault("ManagedObjectNotFound", "The object has already been deleted"),
        destroyed()},
       "ManagedObjectNotFound: The object has already been deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetBed bed;
    bed.then(task_state("running", "", "task-1"))
        .then(filter_made("f-1"))
        .then(task_state("running", "", "task-2"))
        .then(filter_made("f-2"));
    bed.set.add(task("task-1"));
    bed.set.add(task("task-2"));
    for (const std::string& answer : c.answers) bed.then(answer);
    const std::vector<vsphere::EndedTask> ended = bed.set.wait(bed.on_update);
    ASSERT_EQ(SetBed::ids(ended), Strings{"task-2!"});
    try {
      std::rethrow_exception(ended[0].failure);
    } catch (const base::Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), c.failure);
    }
    EXPECT_THAT(bed.bodies("DestroyPropertyFilter").back(), ::testing::HasSubstr(">f-2<"));
    EXPECT_EQ(bed.set.tasks(), std::vector<vsphere::MoRef>{task("task-1")});
    EXPECT_EQ(bed.vcenter.unused(), 0u);
    bed.then(destroyed());
  }
}

// vCenter ends the session during the wait: every task is read afresh in the new session,
// the ended one leaves, the running one gets a new filter, and the wait starts over from
// the current values. The filters of the ended session are not destroyed: they are gone.
TEST(TaskSet, ASessionEndedDuringTheWaitReadsEveryTaskAfreshAndMakesNewFilters) {
  SetBed bed;
  int logins = 0;
  bed.soap.on_session_refused([&](std::string_view) {
    ++logins;
    bed.soap.call("Login", bed.content.session_manager);
    return true;
  });
  bed.then(task_state("running", "", "task-1"))
      .then(filter_made("f-1"))
      .then(task_state("running", "", "task-2"))
      .then(filter_made("f-2"))
      .then(soap_answers::updates({state_of("task-1", "running"), state_of("task-2", "running")}));
  bed.set.add(task("task-1"));
  bed.set.add(task("task-2"));
  EXPECT_TRUE(bed.set.wait(bed.on_update).empty());

  bed.then(soap_answers::refused())
      .then(soap_answers::logged_in())
      .then(task_state("success", "", "task-1"))
      .then(task_state("running", "", "task-2"))
      .then(filter_made("f-3"));
  EXPECT_EQ(SetBed::ids(bed.set.wait(bed.on_update)), Strings{"task-1"});
  EXPECT_EQ(logins, 1);
  bed.then(soap_answers::updates({state_of("task-2", "success")})).then(destroyed());
  EXPECT_EQ(SetBed::ids(bed.set.wait(bed.on_update)), Strings{"task-2"});

  EXPECT_EQ(bed.methods(), (Strings{"RetrievePropertiesEx", "CreateFilter", "RetrievePropertiesEx",
                                    "CreateFilter", "WaitForUpdatesEx", "WaitForUpdatesEx", "Login",
                                    "RetrievePropertiesEx", "RetrievePropertiesEx", "CreateFilter",
                                    "WaitForUpdatesEx", "DestroyPropertyFilter"}));
  const Strings waits = bed.bodies("WaitForUpdatesEx");
  EXPECT_THAT(waits.back(), ::testing::Not(::testing::HasSubstr("<version>")));
  EXPECT_THAT(bed.bodies("DestroyPropertyFilter").back(), ::testing::HasSubstr(">f-3<"));
  EXPECT_TRUE(bed.set.empty());
  EXPECT_EQ(bed.vcenter.unused(), 0u);
}

// An interrupt during the wait goes on up; the set, gone with the scope, destroys every
// filter it held.
TEST(TaskSet, AnInterruptedWaitLeavesNoFilterBehind) {
  testbed::FakeTransport vcenter;
  vsphere::SoapClient soap(vcenter, "https://127.0.0.1:8989/sdk");
  const vsphere::ServiceContent content = soap_answers::content();
  vcenter.answer(200, task_state("running", "", "task-1"))
      .answer(200, filter_made("f-1"))
      .answer(200, task_state("running", "", "task-2"))
      .answer(200, filter_made("f-2"))
      .answer([](const testbed::SentRequest&) -> net::Response { throw base::Interrupted(); })
      .answer(200, destroyed())
      .answer(200, destroyed());
  {
    vsphere::TaskSet set(soap, content, 1);
    set.add(task("task-1"));
    set.add(task("task-2"));
    EXPECT_THROW(set.wait([](const vsphere::MoRef&, const vsphere::TaskInfo&) {}),
                 base::Interrupted);
    EXPECT_EQ(set.size(), 2u);
  }
  Strings destroyed_filters;
  for (const auto& request : vcenter.sent()) {
    if (soap_answers::method_of(request) != "DestroyPropertyFilter") continue;
    destroyed_filters.push_back(request.body->find(">f-1<") != std::string::npos ? "f-1" : "f-2");
  }
  EXPECT_EQ(destroyed_filters, (Strings{"f-1", "f-2"}));
  EXPECT_EQ(vcenter.unused(), 0u);
}

}  // namespace
