#pragma once
// Closing a session on every way out of the code that uses it.
#include "base/failure.h"
#include "base/interrupt.h"
#include "terminal/interrupt.h"

namespace app {

// Runs `body`, then `close`. When `body` throws, `close` runs before the exception goes on;
// if `close` fails too, its failure takes the place of the one that was on its way.
template <typename Body, typename Close>
void run_then_close(Body&& body, Close&& close) {
  try {
    body();
  } catch (const base::Interrupted&) {
    // The interrupt has been taken: a flag still pending must not abort the closing.
    base::clear_interrupt();
    close();
    throw;
  } catch (...) {
    close();
    throw;
  }
  close();
}

}  // namespace app
