#include "terminal/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "base/interrupt.h"

namespace terminal {
namespace {

// SIGQUIT (Ctrl-\) too: by default it ends the process at once, with echo still off at
// the token prompt and the vCenter session left open.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

std::atomic<bool> hung_up{false};
std::atomic<int> wake_read{-1};
std::atomic<int> wake_write{-1};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "the pipe is used in a signal handler");

extern "C" void on_signal(int number) {
  // A hang-up is one event, however often it is signalled: a repeat must not cut short
  // the log-out that the first one started.
  if (number == SIGHUP && hung_up.exchange(true)) return;
  const int saved_errno = errno;
  base::request_interrupt();
  if (int fd = wake_write.load(); fd >= 0) {
    [[maybe_unused]] ssize_t ignored = write(fd, "!", 1);  // a full pipe is awake already
  }
  errno = saved_errno;
}

void open_wake_pipe() {
  static const bool opened = [] {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    wake_read.store(fds[0]);
    wake_write.store(fds[1]);
    return true;
  }();
  (void)opened;
}

}  // namespace

void install_interrupt_handler() {
  open_wake_pipe();
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int number : kSignals) sigaddset(&action.sa_mask, number);
  // No SA_RESTART: a blocked read or sleep returns with EINTR and sees the flag.
  action.sa_flags = 0;
  for (int number : kSignals) sigaction(number, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
}

int interrupt_wake_fd() noexcept { return wake_read.load(); }

void drain_interrupt_wake() noexcept {
  char buffer[64];
  const int fd = wake_read.load();
  while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
  }
}

bool hang_up_received() noexcept { return hung_up.load(); }

}  // namespace terminal
