#pragma once
// SIGINT, SIGTERM, SIGQUIT and SIGHUP only set the interrupt flag (base/interrupt.h); the blocking
// places of the program (sleeps, HTTP transfers, the prompt, dialogs) poll it and throw
// base::Interrupted, so that every way out closes the vCenter session and restores the
// terminal.
namespace terminal {

// Also ignores SIGPIPE: a closed standard output shows as a failed write (see Console).
void install_interrupt_handler();

// A descriptor that becomes readable when one of the signals arrives, for waits that
// watch descriptors (the dialogs); -1 before install_interrupt_handler. It stays
// readable until drained.
int interrupt_wake_fd() noexcept;
void drain_interrupt_wake() noexcept;

// SIGHUP arrived: the terminal is gone, so nothing more is printed.
bool hang_up_received() noexcept;

}  // namespace terminal
