// What the wait on a task makes of WaitForUpdatesEx answers, without a server.
#include "vsphere/task_wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "base/failure.h"

namespace {

// One update set about task-7 (and whatever else `more` adds).
std::string update_set(const std::string& kind, const std::string& inner,
                       const std::string& more = "") {
  return "<returnval><version>3</version><filterSet><filter type=\"PropertyFilter\">f-1</filter>" +
         more + "<objectSet><kind>" + kind + "</kind><obj type=\"Task\">task-7</obj>" + inner +
         "</objectSet></filterSet></returnval>";
}

std::string change(const std::string& name, const std::string& op, const std::string& val = "") {
  return "<changeSet><name>" + name + "</name><op>" + op + "</op>" +
         (val.empty() ? "" : "<val>" + val + "</val>") + "</changeSet>";
}

void take_in(vsphere::TaskWatch& watch, const std::string& xml) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str(), pugi::parse_default | pugi::parse_embed_pcdata));
  watch.apply(doc.child("returnval"));
}

TEST(TaskWatch, FollowsTheChangesOfItsTaskOnly) {
  vsphere::TaskWatch watch({"Task", "task-7"});
  // Another task's end in the same answer changes nothing here.
  const std::string other = "<objectSet><kind>modify</kind><obj type=\"Task\">task-8</obj>" +
                            change("info.state", "assign", "success") + "</objectSet>";
  // A running task's info.error is there, unset.
  take_in(watch,
          update_set("enter",
                     change("info.state", "assign", "running") + change("info.error", "assign"),
                     other));
  EXPECT_EQ(watch.info().state, "running");
  EXPECT_EQ(watch.info().error, "");
  EXPECT_FALSE(watch.info().progress);
  EXPECT_FALSE(watch.ended());

  take_in(watch, update_set("modify", change("info.progress", "assign", "40")));
  EXPECT_EQ(watch.info().progress, 40);
  take_in(watch, update_set("modify", change("info.progress", "remove")));
  EXPECT_FALSE(watch.info().progress);

  const std::string fault =
      "<fault xsi:type=\"SystemError\"><reason>disk</reason></fault>"
      "<localizedMessage>Disk &lt;full&gt;</localizedMessage>";
  take_in(watch, update_set("modify", change("info.state", "assign", "error") +
                                          change("info.error", "assign", fault)));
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
      {"left the view", update_set("leave", ""),
       "Cannot read the state of task 'vim.Task:task-7': it no longer exists"},
      {"property missing",
       update_set("enter",
                  "<missingSet><path>info.state</path><fault><fault "
                  "xsi:type=\"NoPermission\"/><localizedMessage>Permission to perform "
                  "this operation was denied.</localizedMessage></fault></missingSet>"),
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

}  // namespace
