#pragma once
// The process-wide interrupt flag. Whatever turns a user's wish to stop into a request
// (the terminal's signal handler, Ctrl-C typed in a dialog) sets it; long waits (transfers,
// sleeps, dialogs) poll it and throw base::Interrupted.

namespace base {

bool interrupt_requested() noexcept;
// Safe in a signal handler: one lock-free store.
void request_interrupt() noexcept;
void clear_interrupt() noexcept;
// Throws Interrupted when an interrupt is pending (and clears it).
void throw_if_interrupted();

}  // namespace base
