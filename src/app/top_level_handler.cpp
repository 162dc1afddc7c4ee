#include "app/top_level_handler.h"

#include "base/failure.h"
#include "base/failure_trace.h"
#include "terminal/interrupt.h"

namespace app {

namespace {

// After a hang-up the terminal is gone: nothing more is printed, traces neither.
void trace(std::ostream& out, const std::string& text) {
  if (terminal::hang_up_received()) return;
  out << text;
  out.flush();
}

}  // namespace

int run_with_top_level_handler(const std::function<void()>& body, terminal::Console& console,
                               std::ostream& trace_out) {
  try {
    try {
      body();
    } catch (const base::Interrupted&) {
      console.styled("<yellow>Operation cancelled by user</yellow>");
    } catch (const std::exception& failure) {
      console.styled("<red>Error: </red><yellow>{}</yellow>", failure.what());
      trace(trace_out, base::failure_trace(failure));
    } catch (...) {
      console.styled("<red>Error: </red><yellow>{}</yellow>", "unknown failure");
      trace(trace_out, "Traceback:\n  raised at an unknown place\nunknown failure\n");
    }
  } catch (const base::OutputClosed&) {
    // Standard output closed just as the outcome was shown: the run ends quietly.
  }
  return 0;
}

}  // namespace app
