// What the log keeps for a results document, while every event still reaches the reporter
// that shows it.
#include "vcenter/outcome_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/recording_reporter.h"

namespace outcome_log_test {
namespace {

using vcenter::LooseWarning;
using vcenter::ObjectRecord;

// Puts an OutcomeLog in front of a recording reporter and compares the two sides: the log merges
// what it hears into one record per object, while the recorder behind it holds each event
// separately. The two builders fill in the fields the assertions don't vary. In both tests the
// recorder is declared before the log, so it outlives the log that forwards to it.
vcenter::Outcome outcome(std::string object, bool ok, std::string reason = {},
                         std::string produced = {}) {
  return {.object = std::move(object),
          .operation = "create",
          .ok = ok,
          .reason = std::move(reason),
          .produced = std::move(produced),
          .line = {"<green>{}</green>", {"line"}}};
}

vcenter::Warning warning(std::string object, std::string text) {
  return {.object = std::move(object), .text = std::move(text), .line = {"<yellow>w</yellow>"}};
}

TEST(OutcomeLog, KeepsOneRecordPerObjectInFirstSeenOrderWithTheLaterOutcome) {
  testbed::RecordingReporter shown;
  vcenter::OutcomeLog log(shown);

  log.warning(warning("web", "2 VMs share the name; the first in inventory order is used"));
  log.outcome(outcome("web", false, "not found"));
  log.outcome(outcome("db", true, {}, "snapshot-17"));
  log.warning(warning("off", "already powered off"));
  // The reason given here doesn't reach the record, because the outcome is a success; the same
  // text survives only through the warning logged just before.
  log.outcome(outcome("off", true, "already powered off"));
  log.warning(warning("", "the session was renewed"));
  // No outcome for ghost ever follows, so this text ends among the loose warnings, next to the one
  // with an empty object name, and ghost gets no record.
  log.warning(warning("ghost", "told of, never decided"));
  // Handled again: the later outcome, the same place, each warning text once.
  log.warning(warning("web", "2 VMs share the name; the first in inventory order is used"));
  log.outcome(outcome("web", true, {}, "snapshot-18"));

  const std::vector<ObjectRecord> expected{
      {"web",
       true,
       "",
       "snapshot-18",
       {"2 VMs share the name; the first in inventory order is used"}},
      {"db", true, "", "snapshot-17", {}},
      {"off", true, "", "", {"already powered off"}},  // no error for a success
  };
  EXPECT_EQ(log.objects(), expected);
  EXPECT_EQ(log.loose_warnings(), (std::vector<LooseWarning>{
                                      {"", "the session was renewed"},
                                      {"ghost", "told of, never decided"},
                                  }));

  // Every event reached the reporter behind it, as it came.
  ASSERT_EQ(shown.outcomes.size(), 4u);
  // The log's own record for web no longer holds this failure, since the later success replaced
  // it, but the recorder still has it first of four.
  EXPECT_EQ(shown.outcomes[0].reason, "not found");
  EXPECT_EQ(shown.outcomes[0].line.values, std::vector<std::string>{"line"});
  // Five, not four: the repeated text for web is forwarded both times, although the record lists
  // it once.
  EXPECT_EQ(shown.warnings.size(), 5u);
  log.progress(vcenter::Progress::noted("web", "create", "step"));
  ASSERT_EQ(shown.progresses.size(), 1u);
  EXPECT_EQ(shown.progresses[0].note, "step");
}

TEST(OutcomeLog, TakesResultsOfAnOperationThatDoesNotReport) {
  testbed::RecordingReporter shown;
  vcenter::OutcomeLog log(shown);
  log.outcome(outcome("web", false, "timed out"));
  base::Results results;
  results.set("db", true);
  results.set("web", true);
  results.set("bad_name", false, "not a valid DNS name");

  // web is already known from the failed outcome, so it turns to success, loses its "timed out"
  // and stays first; db and bad_name are new and follow in the order they were set.
  log.add(results);

  const std::vector<ObjectRecord> expected{
      {"web", true, "", "", {}},
      {"db", true, "", "", {}},
      {"bad_name", false, "not a valid DNS name", "", {}},
  };
  EXPECT_EQ(log.objects(), expected);
  EXPECT_EQ(shown.outcomes.size(), 1u);  // the results were shown by their own lines
}

}  // namespace
}  // namespace outcome_log_test
