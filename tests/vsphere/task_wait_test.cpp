// What the wait on a task makes of WaitForUpdatesEx answers, and of a session that vCenter
// ends during the wait, without a server.
#include "vsphere/task_wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "base/failure.h"
#include "support/fake_transport.h"
#include "support/soap_answers.h"

namespace {

using soap_answers::filter_made;
using soap_answers::task_state;

// A WaitForUpdatesEx answer: an update of task-7's state, or none (the wait ran out).
std::string state_updates(const std::string& state) {
  using namespace soap_answers;
  if (state.empty()) return soap_answers::updates({});
  return soap_answers::updates({task_update("modify", change("info.state", "assign", state))});
}

// The session ends during the wait: WaitForUpdatesEx is refused, the hook logs in again,
// and the filter, which went with the old session, is neither used nor destroyed again.
TEST(TaskWait, ASessionEndedDuringTheWaitIsFollowedByAPlainReadAndANewFilter) {
  using soap_answers::method_of;
  using Strings = std::vector<std::string>;
  const std::string refused = soap_answers::refused();
  struct Case {
    const char* what;
    std::vector<std::string> after_login;  // answers once the new session is open
    Strings methods_after_login;
    std::string state;  // how the wait ends; empty: it fails with `failure`
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"ended meanwhile", {task_state("success")}, {"RetrievePropertiesEx"}, "success", ""},
      {"still running",
       {task_state("running"), filter_made("filter-2"), state_updates("error"),
        soap_answers::returning("DestroyPropertyFilter", "")},
       {"RetrievePropertiesEx", "CreateFilter", "WaitForUpdatesEx", "DestroyPropertyFilter"},
       "error",
       ""},
      {"no longer known",
       {soap_answers::fault("ManagedObjectNotFound",
                            "The object 'vim.Task:task-7' has already "
                            "been deleted")},
       {"RetrievePropertiesEx"},
       "",
       "ManagedObjectNotFound: The object 'vim.Task:task-7' has already been deleted"},
  };
  const vsphere::ServiceContent content = soap_answers::content();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testbed::FakeTransport vcenter;
    vsphere::SoapClient soap(vcenter, "https://127.0.0.1:8989/sdk");
    int logins = 0;
    soap.on_session_refused([&](std::string_view) {
      ++logins;
      soap.call("Login", content.session_manager);
      return true;
    });
    vcenter.answer(200, task_state("running"))
        .answer(200, filter_made("filter-1"))
        .answer(200, state_updates("running"))
        .answer(500, refused)
        .answer(200, soap_answers::returning("Login", "<returnval><key>s-2</key></returnval>"));
    for (const std::string& answer : c.after_login) {
      vcenter.answer(answer.find("Fault>") == std::string::npos ? 200 : 500, answer);
    }
    std::vector<std::string> shown;
    auto wait = [&] {
      return vsphere::wait_for_task_end(
          soap, content, {"Task", "task-7"}, 1,
          [&](const vsphere::TaskInfo& at) { shown.push_back(at.state); });
    };
    if (c.state.empty()) {
      try {
        wait();
        ADD_FAILURE() << "the wait ended";
      } catch (const vsphere::Fault& fault) {
        EXPECT_EQ(std::string(fault.what()), c.failure);
      }
    } else {
      EXPECT_EQ(wait().state, c.state);
    }
    EXPECT_EQ(logins, 1);
    Strings methods;
    for (const auto& request : vcenter.sent()) methods.push_back(method_of(request));
    Strings expected{"RetrievePropertiesEx", "CreateFilter", "WaitForUpdatesEx", "WaitForUpdatesEx",
                     "Login"};
    expected.insert(expected.end(), c.methods_after_login.begin(), c.methods_after_login.end());
    EXPECT_EQ(methods, expected);
    EXPECT_EQ(vcenter.unused(), 0u);
    // The new filter starts from the current values, and is the one destroyed.
    for (const auto& request : vcenter.sent()) {
      if (method_of(request) == "DestroyPropertyFilter") {
        EXPECT_THAT(*request.body, ::testing::HasSubstr(">filter-2<"));
      }
    }
    if (c.methods_after_login.size() > 1) {
      EXPECT_THAT(*vcenter.sent()[7].body, ::testing::Not(::testing::HasSubstr("<version>")));
    }
  }
}

// However the filter fares, the task's state is read at least once per wait that ran out:
// a task that ended unseen by the filter ends the wait.
TEST(TaskWait, AWaitThatRanOutReadsTheTasksState) {
  const vsphere::ServiceContent content = soap_answers::content();
  testbed::FakeTransport vcenter;
  vsphere::SoapClient soap(vcenter, "https://127.0.0.1:8989/sdk");
  vcenter.answer(200, task_state("running"))
      .answer(200, filter_made("filter-1"))
      .answer(200, state_updates("running"))
      .answer(200, state_updates(""))
      .answer(200, task_state("running"))
      .answer(200, state_updates(""))
      .answer(200, task_state("success"))
      .answer(200, soap_answers::returning("DestroyPropertyFilter", ""));
  const vsphere::TaskInfo info = vsphere::wait_for_task_end(soap, content, {"Task", "task-7"}, 1,
                                                            [](const vsphere::TaskInfo&) {});
  EXPECT_EQ(info.state, "success");
  EXPECT_EQ(vcenter.unused(), 0u);
}

}  // namespace
