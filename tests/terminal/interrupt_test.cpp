#include "base/interrupt.h"

#include <gtest/gtest.h>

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

TEST(Interrupt, SleepEndsWithoutInterrupt) {
  base::clear_interrupt();
  EXPECT_NO_THROW(terminal::interruptible_sleep(10ms));
}

TEST(Interrupt, PendingInterruptEndsSleepAtOnce) {
  base::request_interrupt();
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(terminal::interruptible_sleep(1h), base::Interrupted);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1min);
}

// Ctrl-C's SIGINT, Ctrl-\'s SIGQUIT and the SIGTERM of a shutdown or `kill` end a wait
// alike (SIGQUIT would otherwise end the process at once, the session left open). SIGHUP
// is tested end to end: it also silences the output for the rest of the process.
class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, WakesSleep) {
  terminal::install_interrupt_handler();
  base::clear_interrupt();
  // The signal goes to the process, as Ctrl-C does; another thread may take it.
  std::thread sender([] {
    std::this_thread::sleep_for(100ms);
    kill(getpid(), GetParam());
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(terminal::interruptible_sleep(1h), base::Interrupted);
  sender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1min);
  EXPECT_FALSE(base::interrupt_requested());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::Values(SIGINT, SIGTERM, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
