// The results map: names in first-handled order, the later flag and reason winning.
#include "vcenter/results.h"

#include <gtest/gtest.h>

namespace {

// "web" is set on both sides of "db", so moving it to the end on the second set would show in
// entries().
TEST(ResultsReasons, ARepeatedNameKeepsItsPlaceAndTakesTheLaterReason) {
  vcenter::Results results;
  results.set("web", false, "not found");
  results.set("db", true);
  results.set("web", true, "already running");
  using Entries = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(results.entries(), (Entries{{"web", true}, {"db", true}}));
  EXPECT_EQ(results.reason("web"), "already running");
  EXPECT_EQ(results.reason("db"), "");
  // An unknown name reads like one without a reason.
  EXPECT_EQ(results.reason("never"), "");

  vcenter::Results other;
  other.set("web", true, "already running");
  other.set("db", true);
  EXPECT_EQ(results, other);
  // Only the reason changes here, so equality must cover reasons as well as flags.
  other.set("db", true, "changed");
  EXPECT_NE(results, other);
}

}  // namespace
