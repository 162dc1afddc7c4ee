#pragma once
// The process-wide interrupt flag. Whatever turns a user's wish to stop into a request
// (the terminal's signal handler, Ctrl-C typed in a dialog) sets it; long waits (transfers,
// sleeps, dialogs) poll it and throw base::Interrupted.

#include "base/failure.h"

namespace base {

bool interrupt_requested() noexcept;
// Safe in a signal handler: one lock-free store.
void request_interrupt() noexcept;
void clear_interrupt() noexcept;
// Throws Interrupted when an interrupt is pending (and clears it).
void throw_if_interrupted();

// Runs a clean-up step that nothing may escape (a destructor, a step on a path that fails
// already). An interrupt that cuts it short stays pending instead of being swallowed with
// its failures: the run stops at its next wait or task instead of going on as if the user
// had not asked.
template <typename Step>
void clean_up(Step&& step) noexcept {
  try {
    step();
  } catch (const Interrupted&) {
    request_interrupt();
  } catch (...) {
  }
}

}  // namespace base
