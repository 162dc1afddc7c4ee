// Confirmed workflows: one object runs the one-object operation with no summary;
// several run the several-object operation followed by the results summary.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/manager_bed.h"
#include "workflows/snapshot_workflows.h"
#include "workflows/vm_host_workflows.h"

namespace {

using nlohmann::json;
using namespace testbed;
using Workflow = void (*)(vcenter::VCenterSnapshotManager&, terminal::Dialogs&);

const std::string kSummaryHeading = line("<blue>=== Operation Results ===</blue>");

std::vector<std::string> summary(const std::vector<std::pair<std::string, bool>>& entries) {
  std::vector<std::string> lines{kSummaryHeading};
  int ok = 0;
  for (const auto& [name, flag] : entries) {
    ok += flag;
    lines.push_back(flag ? line("  <cyan>{}</cyan>: <green>✓ SUCCESS</green>", {name})
                         : line("  <cyan>{}</cyan>: <red>✗ FAILED</red>", {name}));
  }
  lines.push_back(line("<blue>Total: {} succeeded, {} failed</blue>",
                       {std::to_string(ok), std::to_string(entries.size() - ok)}));
  return lines;
}

bool has_summary(const std::vector<std::string>& lines) {
  return std::find(lines.begin(), lines.end(), kSummaryHeading) != lines.end();
}

std::vector<std::string> tail(const std::vector<std::string>& lines, std::size_t n) {
  return {lines.end() - static_cast<std::ptrdiff_t>(std::min(n, lines.size())), lines.end()};
}

struct ObjectRow {
  Workflow workflow;
  bool hosts;
  const char* initial;  // VMs only
  const char* target;   // power state or host state; nullptr: the VM is gone
};

TEST(ConfirmedVmHostWorkflow, OneObjectWithoutSummarySeveralWithSummary) {
  const ObjectRow rows[] = {
      {workflows::start_vm_interactive, false, "poweredOff", "poweredOn"},
      {workflows::stop_vm_interactive, false, "poweredOn", "poweredOff"},
      {workflows::power_off_vm_interactive, false, "poweredOn", "poweredOff"},
      {workflows::delete_vm_interactive, false, "poweredOn", nullptr},
      {workflows::shutdown_host_interactive, true, nullptr, "shutdown"},
      {workflows::restart_host_interactive, true, nullptr, "rebooted"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.hosts ? "hosts" : row.initial) + " -> " +
                 (row.target ? row.target : "deleted"));
    ManagerBed bed(
        row.hosts ? inventory(json::array(), {"p", "q", "r"})
                  : inventory({vm("p", row.initial), vm("q", row.initial), vm("r", row.initial)}));

    bed.dialogs.expect_checkbox(std::vector<std::string>{"p"}).expect_radio("yes");
    row.workflow(*bed.manager, bed.dialogs);
    const auto one = bed.take_lines();
    EXPECT_FALSE(has_summary(one)) << ::testing::PrintToString(one);

    bed.dialogs.expect_checkbox(std::vector<std::string>{"q", "r"}).expect_radio("yes");
    row.workflow(*bed.manager, bed.dialogs);
    EXPECT_EQ(tail(bed.take_lines(), 4), summary({{"q", true}, {"r", true}}));

    const auto state = bed.vcsim.inventory();
    if (row.hosts) {
      for (const auto& h : state["hosts"]) EXPECT_EQ(h["state"], row.target) << h.dump();
    } else if (row.target) {
      for (const auto& v : state["vms"]) EXPECT_EQ(v["power_state"], row.target) << v.dump();
    } else {
      EXPECT_TRUE(state["vms"].empty()) << state.dump();
    }
  }
}

TEST(ConfirmedVmHostWorkflow, ASharedNameIsOfferedOnceAndItsOperationSaysWhichVmItTakes) {
  json web_a = vm("web", "poweredOn"), web_b = vm("web", "poweredOn"), db = vm("db", "poweredOn");
  web_a["folder"] = db["folder"] = "a";
  web_b["folder"] = "b";
  ManagerBed bed(inventory({web_a, db, web_b}));
  bed.dialogs.expect_checkbox(std::vector<std::string>{"db", "web"}).expect_radio("yes");
  workflows::power_off_vm_interactive(*bed.manager, bed.dialogs);

  EXPECT_EQ(bed.dialogs.calls().front().choices,
            (std::vector<terminal::Choice>{{"db", "db"}, {"web", "web"}}));
  const auto lines = bed.take_lines();
  const std::vector<std::string> web{
      line("<yellow>Powering off VM: </yellow><cyan>{}</cyan>", {"web"}),
      line("<yellow>{} VMs share the name '{}'; the first in inventory order is used</yellow>",
           {"2", "web"}),
      line("<green>{} completed successfully</green>", {"Powering off VM"}),
      line("<green>VM '{}' powered off successfully</green>", {"web"})};
  EXPECT_NE(std::search(lines.begin(), lines.end(), web.begin(), web.end()), lines.end())
      << ::testing::PrintToString(lines);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), web[1]), 1);  // none for "db"
  std::vector<std::pair<std::string, std::string>> states;
  const json dump = bed.vcsim.inventory();
  for (const auto& v : dump["vms"]) states.emplace_back(v["folder"], v["power_state"]);
  EXPECT_EQ(states, (std::vector<std::pair<std::string, std::string>>{
                        {"a", "poweredOff"}, {"a", "poweredOff"}, {"b", "poweredOn"}}));
}

json names_of(const json& tree) {
  json names = json::array();
  for (const auto& node : tree) {
    names.push_back(node["name"]);
    if (node.contains("children")) {
      for (const auto& n : names_of(node["children"])) names.push_back(n);
    }
  }
  return names;
}

json snapshot_names(ManagerBed& bed, const std::string& vm_name) {
  const auto state = bed.vm_state(vm_name);
  return state.contains("snapshots") ? names_of(state["snapshots"]) : json::array();
}

TEST(ConfirmedSnapshotWorkflow, CreateOnOneThenOnSeveral) {
  ManagerBed bed(inventory({vm("p"), vm("q"), vm("r")}));
  bed.dialogs.expect_checkbox(std::vector<std::string>{"p"})
      .expect_text(std::string("first"))
      .expect_text(std::string("desc"))
      .expect_checkbox(std::vector<std::string>{})
      .expect_radio("yes");
  workflows::create_snapshot_interactive(*bed.manager, bed.dialogs);
  EXPECT_FALSE(has_summary(bed.take_lines()));

  bed.dialogs.expect_checkbox(std::vector<std::string>{"q", "r"})
      .expect_text(std::string("second"))
      .expect_text(std::nullopt)  // no description: creation goes on
      .expect_checkbox(std::vector<std::string>{"memory", "quiesce"})
      .expect_radio("yes");
  workflows::create_snapshot_interactive(*bed.manager, bed.dialogs);
  EXPECT_EQ(tail(bed.take_lines(), 4), summary({{"q", true}, {"r", true}}));

  EXPECT_EQ(snapshot_names(bed, "p"), json::array({"first"}));
  EXPECT_EQ(snapshot_names(bed, "q"), json::array({"second"}));
  EXPECT_EQ(snapshot_names(bed, "r"), json::array({"second"}));
}

TEST(ConfirmedSnapshotWorkflow, DeleteAllOnSeveral) {
  ManagerBed bed(inventory(
      {vm("p", "poweredOff", {snap("A", {snap("B")})}), vm("q", "poweredOff", {snap("C")})}));
  bed.dialogs.expect_checkbox(std::vector<std::string>{"p", "q"}).expect_radio("yes");
  workflows::delete_all_snapshots_interactive(*bed.manager, bed.dialogs);
  EXPECT_EQ(tail(bed.take_lines(), 4), summary({{"p", true}, {"q", true}}));
  EXPECT_EQ(snapshot_names(bed, "p"), json::array());
  EXPECT_EQ(snapshot_names(bed, "q"), json::array());
}

TEST(ConfirmedSnapshotWorkflow, RestoreWithoutCommonSnapshotFailsWhereItIsMissing) {
  ManagerBed bed(
      inventory({vm("p", "poweredOff", {snap("X")}), vm("q", "poweredOff", {snap("Y")})}));
  bed.dialogs.expect_checkbox(std::vector<std::string>{"p", "q"})
      .expect_radio("X")
      .expect_radio("yes");
  workflows::restore_snapshot_interactive(*bed.manager, bed.dialogs);
  const auto lines = bed.take_lines();
  const auto& offered = bed.dialogs.calls()[1];
  EXPECT_EQ(offered.choices, (std::vector<terminal::Choice>{{"X", "X"}}));
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      line("<red>Snapshot '{}' not found in VM '{}'</red>", {"X", "q"})),
            lines.end());
  EXPECT_EQ(tail(lines, 4), summary({{"p", true}, {"q", false}}));
}

TEST(ConfirmedSnapshotWorkflow, ChildrenAreRemovedOnlyOnYes) {
  const struct {
    std::optional<std::string> answer;
    json left;
  } cases[] = {
      {"yes", json::array()},
      {"no", json::array({"B"})},
      {std::nullopt, json::array({"B"})},  // cancelled: only this snapshot
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("cancelled"));
    ManagerBed bed(inventory({vm("p", "poweredOff", {snap("A", {snap("B")})})}));
    bed.dialogs.expect_checkbox(std::vector<std::string>{"p"})
        .expect_radio("A")
        .expect_radio(c.answer)
        .expect_radio("yes");
    workflows::delete_snapshot_interactive(*bed.manager, bed.dialogs);
    const auto& children = bed.dialogs.calls()[2];
    EXPECT_EQ(children.title, "Delete Children");
    EXPECT_EQ(children.text, "Delete child snapshots as well?");
    EXPECT_EQ(children.choices,
              (std::vector<terminal::Choice>{{"yes", "Yes, delete child snapshots"},
                                             {"no", "No, only delete this snapshot"}}));
    EXPECT_FALSE(has_summary(bed.take_lines()));
    EXPECT_EQ(snapshot_names(bed, "p"), c.left);
  }
}

}  // namespace
