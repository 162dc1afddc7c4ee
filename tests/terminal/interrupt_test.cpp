#include "base/interrupt.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "base/failure.h"
#include "terminal/interrupt.h"

namespace {

using namespace std::chrono_literals;

TEST(Interrupt, FlagIsTakenOnce) {
  base::clear_interrupt();
  EXPECT_NO_THROW(base::throw_if_interrupted());
  base::request_interrupt();
  EXPECT_TRUE(base::interrupt_requested());
  EXPECT_THROW(base::throw_if_interrupted(), base::Interrupted);
  EXPECT_FALSE(base::interrupt_requested());
  EXPECT_NO_THROW(base::throw_if_interrupted());
}

// Ctrl-C's SIGINT, Ctrl-\'s SIGQUIT and the SIGTERM of a shutdown or `kill` end a wait
// alike (SIGQUIT would otherwise end the process at once, the session left open). SIGHUP
// is tested end to end: it also silences the output for the rest of the process.
class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, SetsTheFlagAndWakesWaiters) {
  terminal::install_interrupt_handler();
  base::clear_interrupt();
  terminal::drain_interrupt_wake();
  // The signal goes to the process, as Ctrl-C does; another thread may take it.
  std::thread sender([] {
    std::this_thread::sleep_for(100ms);
    kill(getpid(), GetParam());
  });
  pollfd wake{terminal::interrupt_wake_fd(), POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&wake, 1, 60'000);
  } while (ready < 0 && errno == EINTR);
  sender.join();
  EXPECT_EQ(ready, 1);
  EXPECT_THROW(base::throw_if_interrupted(), base::Interrupted);
  EXPECT_FALSE(base::interrupt_requested());
  terminal::drain_interrupt_wake();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::Values(SIGINT, SIGTERM, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
