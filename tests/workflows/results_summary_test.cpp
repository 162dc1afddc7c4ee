// The results summary, printed to a stream console.
#include "workflows/results_summary.h"

#include <gtest/gtest.h>

#include <sstream>

#include "terminal/console.h"

namespace {

// Entries appear in the order they were set, not sorted, and the totals count the successes and
// failures among them.
TEST(ResultsSummary, ShowsEachEntryInOrderAndTheTotals) {
  vcenter::Results results;
  results.set("vm-b", true);
  // A name that looks like markup must be printed literally, even on a console that strips colour
  // tags from its templates.
  results.set("<red>a&b</red>", false);
  results.set("vm-c", true);
  std::ostringstream out;
  terminal::Console console(out, false);
  workflows::display_results(console, results);
  EXPECT_EQ(out.str(),
            "=== Operation Results ===\n"
            "  vm-b: ✓ SUCCESS\n"
            "  <red>a&b</red>: ✗ FAILED\n"
            "  vm-c: ✓ SUCCESS\n"
            "Total: 2 succeeded, 1 failed\n");
}

// No entries is not an error: the heading and the totals line are still printed.
TEST(ResultsSummary, EmptyMapGivesHeadingAndZeroTotals) {
  std::ostringstream out;
  terminal::Console console(out, false);
  workflows::display_results(console, {});
  EXPECT_EQ(out.str(), "=== Operation Results ===\nTotal: 0 succeeded, 0 failed\n");
}

// Prints the same results with and without colour. A name containing green tags must not turn
// green, so it has to be passed as an argument and not pasted into the template.
TEST(ResultsSummary, MarkersKeepTheirColoursAndNamesStayLiteral) {
  vcenter::Results results;
  results.set("<green>x</green>", false);
  std::ostringstream coloured, plain;
  terminal::Console colour_console(coloured, true);
  terminal::Console plain_console(plain, false);
  workflows::display_results(colour_console, results);
  workflows::display_results(plain_console, results);
  // The same template rendered directly: name in cyan, marker in red.
  EXPECT_NE(coloured.str().find(terminal::render_markup("  <cyan>{}</cyan>: <red>✗ FAILED</red>",
                                                        {"<green>x</green>"}, true)),
            std::string::npos);
  // Without colour the template's own tags disappear while those in the name stay.
  EXPECT_NE(plain.str().find("  <green>x</green>: ✗ FAILED\n"), std::string::npos);
}

}  // namespace
