#pragma once
// SIGINT, SIGTERM and SIGHUP only set a flag; the blocking places of the program (sleeps,
// HTTP transfers, the prompt, dialogs) poll it and throw terminal::Interrupted, so that
// every way out closes the vCenter session and restores the terminal.
#include <chrono>

namespace terminal {

// Also ignores SIGPIPE: a closed standard output shows as a failed write (see Console).
void install_interrupt_handler();
bool interrupt_requested() noexcept;
void clear_interrupt() noexcept;
// Marks an interrupt as requested (the newt dialogs see Ctrl-C as a key, not a signal).
void request_interrupt() noexcept;
// Throws Interrupted when an interrupt is pending (and clears it).
void throw_if_interrupted();
// Sleeps, waking early and throwing Interrupted on an interrupt.
void interruptible_sleep(std::chrono::milliseconds duration);

// A descriptor that becomes readable when one of the signals arrives, for waits that
// watch descriptors (the dialogs); -1 before install_interrupt_handler. It stays
// readable until drained.
int interrupt_wake_fd() noexcept;
void drain_interrupt_wake() noexcept;

// SIGHUP arrived: the terminal is gone, so nothing more is printed.
bool hang_up_received() noexcept;

}  // namespace terminal
