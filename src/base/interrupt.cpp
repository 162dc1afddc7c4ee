/*
 * Keeps the interrupt flag in one atomic, shared by the code that requests, polls and clears it.
 */
#include "base/interrupt.h"

#include <atomic>

#include "base/failure.h"

namespace base {
namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

}  // namespace

bool interrupt_requested() noexcept { return interrupted.load(); }

void request_interrupt() noexcept { interrupted.store(true); }

void clear_interrupt() noexcept { interrupted.store(false); }

void throw_if_interrupted() {
  // Reading and clearing in one step makes one request throw only once.
  if (interrupted.exchange(false)) throw Interrupted();
}

}  // namespace base
