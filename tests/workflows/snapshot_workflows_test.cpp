// The snapshot workflows' own questions: the name with its default, the description,
// the options, and the listing of one VM's tree.
#include "workflows/snapshot_workflows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "support/manager_bed.h"
#include "support/patterns.h"

namespace {

using nlohmann::json;
using namespace testbed;

// Runs the interactive snapshot workflows against a simulated inventory, with each dialog's answer
// scripted beforehand. A test queues the answers in the order the workflow asks, runs it, then
// checks the recorded dialogs, the console lines or the snapshots now held by the VM. Creation
// asks for VMs, name, description, options and confirmation in that order, so a script must follow
// the same sequence. The last tests call the default name function directly under chosen time
// zones.
TEST(CreateSnapshot, DefaultNameIsTheTimeTheDialogOpened) {
  ManagerBed bed(inventory({vm("p")}));
  // expect_text_default answers with whatever default the name dialog offers, so the name that
  // reaches the simulator is the generated one.
  bed.dialogs.expect_checkbox(std::vector<std::string>{"p"})
      .expect_text_default()
      .expect_text(std::string())
      .expect_checkbox(std::vector<std::string>{})
      .expect_radio("yes");
  // The name only resolves to a second, and the clock may tick while the workflow runs. Readings
  // from before and after bracket it, and either one is accepted below.
  const auto before = workflows::default_snapshot_name(std::chrono::system_clock::now());
  workflows::create_snapshot_interactive(*bed.manager, bed.dialogs);
  const auto after = workflows::default_snapshot_name(std::chrono::system_clock::now());

  const auto& calls = bed.dialogs.calls();
  // The checks below index up to calls[4], so a missing dialog has to stop the test here.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1].title, "Snapshot Name");
  EXPECT_EQ(calls[1].text, "Enter snapshot name:");
  const std::string name = calls[1].default_text.value_or("");
  EXPECT_TRUE(testbed::matches(name, R"(Snapshot-\d{8}-\d{6})")) << name;
  EXPECT_TRUE(name == before || name == after) << name;
  EXPECT_EQ(calls[2].title, "Snapshot Description");
  EXPECT_EQ(calls[2].text, "Enter snapshot description (optional):");
  // The description has no default to offer, unlike the name.
  EXPECT_EQ(calls[2].default_text, std::nullopt);
  EXPECT_EQ(calls[3].title, "Snapshot Options");
  EXPECT_EQ(calls[3].text, "Include memory state,quiesce in snapshot?");
  EXPECT_EQ(calls[3].choices, (std::vector<terminal::Choice>{{"memory", "Include memory"},
                                                             {"quiesce", "Quiesce filesystem"}}));
  EXPECT_EQ(calls[4].text, "Create snapshot '" + name + "' for 1 VM(s)?");
  // In the VM list typing narrows the choices, while in the short option and confirmation dialogs
  // it moves to a choice.
  EXPECT_EQ(calls[0].typing, terminal::Typing::filters);
  EXPECT_EQ(calls[3].typing, terminal::Typing::jumps);
  EXPECT_EQ(calls[4].typing, terminal::Typing::jumps);
  const auto tree = bed.snapshots("p");
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0]["name"], name);
}

TEST(CreateSnapshot, EarlyEndsChangeNothing) {
  ManagerBed bed(inventory({vm("p")}));
  // A lambda without captures converts to a plain function pointer, which is why each script
  // receives the dialogs as a parameter.
  const struct {
    const char* what;
    void (*script)(ScriptedDialogs&);
    std::vector<std::string> last_lines;  // after the selected line
  } cases[] = {
      {"name cancelled",
       [](ScriptedDialogs& d) { d.expect_text(std::nullopt); },
       {line("<red>No snapshot name provided</red>")}},
      {"name cleared",
       [](ScriptedDialogs& d) { d.expect_text(std::string()); },
       {line("<red>No snapshot name provided</red>")}},
      {"options cancelled",
       [](ScriptedDialogs& d) {
         // Cancelling the description does not end the workflow: the options dialog still follows,
         // and cancelling that one ends it without a message.
         d.expect_text(std::string("s")).expect_text(std::nullopt).expect_checkbox(std::nullopt);
       },
       {}},
  };
  // All the cases share one bed, so each round has to use up its script and take its lines before
  // the next begins.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bed.dialogs.expect_checkbox(std::vector<std::string>{"p"});
    c.script(bed.dialogs);
    workflows::create_snapshot_interactive(*bed.manager, bed.dialogs);
    bed.dialogs.done();  // no confirmation was asked
    std::vector<std::string> expected{
        line("<blue>=== Create Snapshot ===</blue>"),
        line("<green>Selected VMs: </green><yellow>{}</yellow>", {"p"})};
    expected.insert(expected.end(), c.last_lines.begin(), c.last_lines.end());
    EXPECT_EQ(bed.take_lines(), expected);
  }
  // Checked once after the loop, which is enough because a snapshot created in any of the rounds
  // would still be there.
  EXPECT_EQ(bed.snapshots("p"), json::array());
}

// The blanks around the name must reach the simulator, so trimming the input would fail here.
TEST(CreateSnapshot, BlankNameIsKeptAsTyped) {
  ManagerBed bed(inventory({vm("p")}));
  bed.dialogs.expect_checkbox(std::vector<std::string>{"p"})
      .expect_text(std::string(" x "))
      .expect_text(std::string("d"))
      .expect_checkbox(std::vector<std::string>{})
      .expect_radio("yes");
  workflows::create_snapshot_interactive(*bed.manager, bed.dialogs);
  const auto tree = bed.snapshots("p");
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0]["name"], " x ");
}

TEST(ListSnapshots, ForestIsNumberedAcrossTheTreeAndIndentedByLevel) {
  // C sits under B under A, and D is a second root. Walking each branch to its end before the next
  // root gives A, B, C, D as 1 to 4.
  ManagerBed bed(
      inventory({vm("p", "poweredOff", {snap("A", {snap("B", {snap("C")})}), snap("D")})}));
  bed.dialogs.expect_radio("p");
  workflows::list_snapshots_interactive(*bed.manager, bed.dialogs);
  const auto lines = bed.take_lines();
  EXPECT_EQ(bed.dialogs.calls().back().kind, DialogKind::radio);
  // Three heading lines and four snapshots. The loop below reads lines[3] to lines[6], so the
  // count is asserted first.
  ASSERT_EQ(lines.size(), 7u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], line("<blue>=== List Snapshots ===</blue>"));
  EXPECT_EQ(lines[1], line("<green>Selected VM: </green><yellow>{}</yellow>", {"p"}));
  EXPECT_EQ(lines[2], line("<yellow>Snapshots for VM '{}':</yellow>", {"p"}));
  const struct {
    const char* number;
    const char* indent;
    const char* name;
  } expected[] = {{"1", "", "A"}, {"2", "  ", "B"}, {"3", "    ", "C"}, {"4", "", "D"}};
  for (std::size_t i = 0; i < 4; ++i) {
    // Everything up to the creation time, which the simulator chose.
    const auto whole = line("  <green>{}</green>. {}<blue>{}{} (Created: {})</blue>",
                            {expected[i].number, expected[i].indent, expected[i].name, "", "TIME"});
    // TIME is only a marker: the expected line is cut there, leaving the number, indent, colours
    // and name to compare.
    const auto prefix = whole.substr(0, whole.find("TIME"));
    EXPECT_EQ(lines[3 + i].substr(0, prefix.size()), prefix) << lines[3 + i];
    // The fraction is optional because a creation time on a whole second is shown without one.
    EXPECT_TRUE(testbed::contains_match(
        lines[3 + i], R"(\(Created: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{6})?[+-]\d\d:\d\d\))"))
        << lines[3 + i];
  }
}

TEST(ListSnapshots, MemoryMarkOnlyForASnapshotThatCapturedMemory) {
  // Of a running VM, one snapshot with memory and one without; of a stopped VM, memory
  // asked for but none to capture.
  ManagerBed bed(inventory({vm("on", "poweredOn"), vm("off")}));
  ASSERT_TRUE(bed.manager->create_snapshot("on", "hot", std::nullopt, /*memory=*/true));
  // Taken after hot, cold becomes its child, which is why the case below expects it indented by
  // two blanks.
  ASSERT_TRUE(bed.manager->create_snapshot("on", "cold", std::nullopt, /*memory=*/false));
  ASSERT_TRUE(bed.manager->create_snapshot("off", "idle", std::nullopt, /*memory=*/true));
  using Node = std::vector<std::string>;  // indent, name, mark
  const struct {
    const char* vm;
    std::vector<Node> shown;
  } cases[] = {{"on", {{"", "hot", " (with memory)"}, {"  ", "cold", ""}}},
               {"off", {{"", "idle", ""}}}};
  for (const auto& c : cases) {
    // Drops whatever was printed during the set-up or the previous round, so the count below
    // covers this listing alone.
    bed.take_lines();
    bed.dialogs.expect_radio(c.vm);
    workflows::list_snapshots_interactive(*bed.manager, bed.dialogs);
    const auto lines = bed.take_lines();
    ASSERT_EQ(lines.size(), 3 + c.shown.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      const Node& n = c.shown[i];
      const auto whole = line("  <green>{}</green>. {}<blue>{}{} (Created: TIME)</blue>",
                              {std::to_string(i + 1), n[0], n[1], n[2]});
      const auto prefix = whole.substr(0, whole.find("TIME"));
      EXPECT_EQ(lines[3 + i].substr(0, prefix.size()), prefix) << lines[3 + i];
    }
  }
}

TEST(ListSnapshots, VmWithoutSnapshots) {
  ManagerBed bed(inventory({vm("p")}));
  bed.dialogs.expect_radio("p");
  workflows::list_snapshots_interactive(*bed.manager, bed.dialogs);
  EXPECT_EQ(bed.take_lines(), (std::vector<std::string>{
                                  line("<blue>=== List Snapshots ===</blue>"),
                                  line("<green>Selected VM: </green><yellow>{}</yellow>", {"p"}),
                                  line("<yellow>VM '{}' has no snapshots</yellow>", {"p"}),
                                  line("<yellow>No snapshots found for VM '{}'</yellow>", {"p"})}));
}

// Restores the process-wide TZ variable after each test, so that the zones set here do not leak
// into tests that run later in the same process. TearDown runs even when an assertion has failed.
class DefaultNameZone : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      // A variable that was unset must be removed again, since an empty TZ is not the same as
      // none.
      unsetenv("TZ");
    }
    tzset();
  }
  static void use(const char* tz) {
    setenv("TZ", tz, 1);
    // The C library keeps its own zone state, and tzset makes it read the changed variable.
    tzset();
  }
  // Empty when TZ was not set at all.
  std::optional<std::string> saved_;
};

TEST_F(DefaultNameZone, DefaultSnapshotNameUsesLocalTimeZeroPadded) {
  // 2026-01-02T03:04:05Z
  const auto moment = std::chrono::system_clock::from_time_t(1767323045);
  use("UTC0");
  // Month, day, hour, minute and second are all below ten here, so a missing zero in any of them
  // would show.
  EXPECT_EQ(workflows::default_snapshot_name(moment), "Snapshot-20260102-030405");
  use("IST-5:30");  // POSIX sign: 5:30 east of UTC
  EXPECT_EQ(workflows::default_snapshot_name(moment), "Snapshot-20260102-083405");
  use("XST11");  // 11 hours west: the previous day, past noon
  EXPECT_EQ(workflows::default_snapshot_name(moment), "Snapshot-20260101-160405");
}

}  // namespace
