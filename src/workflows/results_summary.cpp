#include "workflows/results_summary.h"

namespace workflows {

void display_results(terminal::Console& console, const vcenter::Results& results) {
  console.styled("<blue>=== Operation Results ===</blue>");
  std::size_t succeeded = 0;
  for (const auto& [name, ok] : results.entries()) {
    // The marker is markup of its own, so it lives in the template, not in a value.
    if (ok) {
      ++succeeded;
      console.styled("  <cyan>{}</cyan>: <green>✓ SUCCESS</green>", name);
    } else {
      console.styled("  <cyan>{}</cyan>: <red>✗ FAILED</red>", name);
    }
  }
  console.styled("<blue>Total: {} succeeded, {} failed</blue>", succeeded,
                 results.entries().size() - succeeded);
}

}  // namespace workflows
