// What the manager's operations hand their reporter: one outcome per object with its
// reason and what it produced, warnings and progress; and the console reporter's lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operation_lines.h"
#include "support/recording_reporter.h"
#include "vcenter/console_reporter.h"

namespace ops_test {
namespace {

using testbed::inventory;
using testbed::RecordingReporter;
using testbed::vm;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// An outcome without its console line, for comparison.
struct Told {
  std::string object;
  std::string operation;
  bool ok;
  std::string reason;
  bool operator==(const Told&) const = default;
};
std::vector<Told> told(const RecordingReporter& reporter) {
  std::vector<Told> all;
  for (const vcenter::Outcome& o : reporter.outcomes) {
    all.push_back({o.object, std::string(o.operation), o.ok, o.reason});
  }
  return all;
}
void PrintTo(const Told& t, std::ostream* os) {
  *os << t.object << "/" << t.operation << "/" << t.ok << "/" << t.reason;
}

TEST(ReporterOutcomes, EachObjectOfATwinIsToldWithItsReason) {
  testbed::ManagerBed bed(inventory({vm("off", "poweredOff"), vm("busy", "poweredOn"),
                                     vm("locked", "poweredOn"), vm("web", "poweredOn")}));
  bed.vcsim.fail_next_task("PowerOffVM_Task", "busy", "Host is <busy> & locked");
  bed.vcsim.refuse_next_call("PowerOffVM_Task", "locked", "The VM is locked");
  RecordingReporter reporter;
  bed.manager->set_reporter(&reporter);

  const vcenter::Results results =
      bed.manager->power_off_vm_multiple({"ghost", "off", "busy", "locked", "web"});

  const std::vector<Told> expected{
      {"ghost", "power_off_vm", false, "not found"},
      {"off", "power_off_vm", true, "already powered off"},
      {"busy", "power_off_vm", false, "Host is <busy> & locked"},
      {"locked", "power_off_vm", false, "InvalidState: The VM is locked"},
      {"web", "power_off_vm", true, ""},
  };
  EXPECT_EQ(told(reporter), expected);
  for (const Told& t : expected) {
    EXPECT_EQ(results.reason(t.object), t.reason) << t.object;
  }
  EXPECT_EQ(
      results.entries(),
      (Entries{
          {"ghost", false}, {"off", true}, {"busy", false}, {"locked", false}, {"web", true}}));
  ASSERT_EQ(reporter.warnings.size(), 1u);
  EXPECT_EQ(reporter.warnings[0].object, "off");
  EXPECT_EQ(reporter.warnings[0].text, "already powered off");
  // Progress: the opening, then per object its label, and the wait's end for the two tasks.
  std::vector<std::string> labels;
  for (const vcenter::Progress& p : reporter.progresses) {
    if (!p.object.empty()) labels.push_back(p.object);
  }
  EXPECT_THAT(labels, ElementsAre("ghost", "off", "busy", "locked", "web"));
  // Every line went to the reporter: the console saw none.
  EXPECT_THAT(bed.lines(), IsEmpty());

  // Back to the console's reporter.
  bed.manager->set_reporter(nullptr);
  EXPECT_TRUE(bed.manager->power_off_vm("web"));
  EXPECT_THAT(bed.lines(),
              ElementsAre(line("<yellow>VM '{}' is already powered off</yellow>", "web")));
  EXPECT_EQ(reporter.outcomes.size(), expected.size());
}

// A create tells what it made: the new snapshot's reference; a failed one tells nothing made.
TEST(ReporterOutcomes, CreateTellsTheSnapshotItMade) {
  testbed::ManagerBed bed(inventory({vm("alpha"), vm("beta")}));
  bed.vcsim.fail_next_task("CreateSnapshot_Task", "beta", "Insufficient disk space");
  testbed::CapturedConsole screen(true);
  vcenter::ConsoleReporter console(screen.console);
  RecordingReporter reporter(&console);
  bed.manager->set_reporter(&reporter);

  bed.manager->create_snapshot_multiple({"alpha", "beta"}, "pre-patch");

  ASSERT_EQ(reporter.outcomes.size(), 2u);
  EXPECT_TRUE(reporter.outcomes[0].ok);
  EXPECT_THAT(reporter.outcomes[0].produced, MatchesRegex(R"(vim\.VirtualMachineSnapshot:.+)"));
  EXPECT_FALSE(reporter.outcomes[1].ok);
  EXPECT_EQ(reporter.outcomes[1].reason, "Insufficient disk space");
  EXPECT_EQ(reporter.outcomes[1].produced, "");
  // Handed on to a console reporter, the lines are the manager's own.
  EXPECT_THAT(
      screen.lines(),
      ElementsAre(line("<blue>Creating snapshot '{}' for {} VM(s)...</blue>", "pre-patch", 2),
                  line("<yellow>Creating snapshot for VM: </yellow><cyan>{}</cyan>", "alpha"),
                  completed("Creating snapshot"),
                  line("<green>Snapshot '{}' created successfully for VM '{}'</green>", "pre-patch",
                       "alpha"),
                  line("<yellow>Creating snapshot for VM: </yellow><cyan>{}</cyan>", "beta"),
                  error_during("Creating snapshot", "Insufficient disk space"),
                  line("<red>Failed to create snapshot: </red><yellow>{}</yellow>",
                       "Insufficient disk space")));
  EXPECT_THAT(bed.lines(), IsEmpty());
}

// The console reporter shows each event's line as markup, a note as a plain line, and
// nothing for an event without a line or for a passing state off a terminal.
TEST(ConsoleReporterLines, ShowsEachEventsLine) {
  testbed::CapturedConsole screen(true);
  vcenter::ConsoleReporter console(screen.console);
  console.outcome({"web", "start_vm", true, "already running", "", {}});
  console.outcome(
      {"web", "start_vm", false, "not found", "", {"<red>VM '{}' not found</red>", {"<b>"}}});
  console.warning({"web", "no snapshots", {"<yellow>VM '{}' has no snapshots</yellow>", {"web"}}});
  console.progress(vcenter::Progress::noted("esx", "shutdown_host", "HOST : <red>esx</red>"));
  console.progress(vcenter::Progress::shown({}, {}, {"<blue>{}: {}%</blue>", {"x", "5"}}, false));
  console.progress_done();
  EXPECT_THAT(screen.lines(), ElementsAre(line("<red>VM '{}' not found</red>", "<b>"),
                                          line("<yellow>VM '{}' has no snapshots</yellow>", "web"),
                                          "HOST : <red>esx</red>"));
}

}  // namespace
}  // namespace ops_test
