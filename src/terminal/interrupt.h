#pragma once
// SIGINT only sets a flag; the blocking places of the program (sleeps, HTTP transfers,
// the prompt, dialogs) poll it and throw terminal::Interrupted.
#include <chrono>

namespace terminal {

void install_interrupt_handler();
bool interrupt_requested() noexcept;
void clear_interrupt() noexcept;
// Marks an interrupt as requested (the newt dialogs see Ctrl-C as a key, not a signal).
void request_interrupt() noexcept;
// Throws Interrupted when an interrupt is pending (and clears it).
void throw_if_interrupted();
// Sleeps, waking early and throwing Interrupted on an interrupt.
void interruptible_sleep(std::chrono::milliseconds duration);

}  // namespace terminal
