/*
 * Runs the body inside two nested try blocks. The inner one sorts what escapes, from particular
 * types down to the catch-all, and each handler notes the ending before it prints. The outer one
 * absorbs standard output closing during that printing. Whichever path was taken, the exit status
 * is computed from the record at the end.
 */
#include "app/top_level_handler.h"

#include "base/failure.h"
#include "base/failure_trace.h"
#include "base/text.h"
#include "pihole/pihole_error.h"
#include "terminal/interrupt.h"
#include "workflows/answers.h"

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
                               std::ostream& trace_out, RunRecord* record, bool scripted) {
  RunRecord own;
  // Without a caller's record a local one takes its place, so the status can still be worked out.
  RunRecord& run = record != nullptr ? *record : own;
  // Called only from the handlers: when the body returns normally, the record keeps the ending it
  // already had.
  auto ended = [&](Ending ending, std::string error = {}) {
    run.ending = ending;
    run.error = std::move(error);
  };
  try {
    try {
      body();
    } catch (const workflows::CommandLineError& error) {
      ended(Ending::command_line_error, error.message);
      trace(trace_out, "vcsm: error: " + base::escape_controls(error.message) + "\n");
    } catch (const base::Interrupted&) {
      // OutputClosed derives from Interrupted, so it lands here too and is recorded as an
      // interrupt: status 130 when scripted.
      ended(Ending::interrupted);
      console.styled("<yellow>Operation cancelled by user</yellow>");
    } catch (const pihole::LoginFailed& failure) {
      // This handler must stand before the one for std::exception, which would record `failed`
      // and, with `started` set, turn a scripted status 3 into 1.
      ended(Ending::not_started, failure.what());
      console.styled("<red>Error: </red><yellow>{}</yellow>", failure.what());
      trace(trace_out, base::failure_trace(failure));
    } catch (const std::exception& failure) {
      ended(Ending::failed, failure.what());
      console.styled("<red>Error: </red><yellow>{}</yellow>", failure.what());
      trace(trace_out, base::failure_trace(failure));
    } catch (...) {
      ended(Ending::failed, "unknown failure");
      console.styled("<red>Error: </red><yellow>{}</yellow>", "unknown failure");
      trace(trace_out, "Traceback:\n  raised at an unknown place\nunknown failure\n");
    }
  } catch (const base::OutputClosed&) {
    // Standard output closed just as the outcome was shown: the run ends quietly.
  }
  return exit_status(scripted, run);
}

}  // namespace app
