#include "terminal/masked_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/failure.h"
#include "base/interrupt.h"
#include "terminal/interrupt.h"

namespace terminal {
namespace {

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to show the prompt; reading still works
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Turns echo off for its lifetime and always restores the terminal as it was.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    quiet.c_lflag |= ICANON | ISIG;  // Enter ends the line, Ctrl-C raises SIGINT
    active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  ~EchoOff() {
    if (active_) tcsetattr(fd_, TCSADRAIN, &saved_);  // keeps what is typed ahead
  }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace

std::string read_masked_line(const std::string& prompt, int in_fd, int out_fd) {
  // Ctrl-C must end the prompt as an interrupt, not kill the process.
  install_interrupt_handler();
  base::throw_if_interrupted();
  std::string line;
  bool ended = false;
  {
    // Echo goes off before the prompt shows, so nothing typed at the prompt is echoed.
    EchoOff echo_off(in_fd);
    write_all(out_fd, prompt);
    for (;;) {
      char c;
      ssize_t n = read(in_fd, &c, 1);
      if (n < 0) {
        if (errno == EINTR) {
          if (base::interrupt_requested()) break;
          continue;
        }
        write_all(out_fd, "\n");
        throw base::Failure(std::string("Cannot read from standard input: ") +
                            std::strerror(errno));
      }
      if (n == 0 || c == '\n') {
        ended = n == 0;
        break;
      }
      line += c;
    }
  }
  write_all(out_fd, "\n");
  base::throw_if_interrupted();
  if (ended && line.empty()) throw base::Failure("End of input at the prompt");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace terminal
