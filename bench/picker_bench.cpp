// How fast a picker of tens of thousands of names opens and filters, measured on a real
// pseudo-terminal: the dialog runs in a child on the pty, this process reads what it draws.
// A frame counts as drawn when its last byte has arrived (the output then stays quiet).
//
//   picker_bench N radio|checkbox
// prints one line per measure: "open_s <seconds>" and "key_s <key> <seconds>".
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/newt_dialogs.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kQuiet = std::chrono::milliseconds(150);

long long now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// The child: the names arrive, the picker builds its choices and shows the dialog.
[[noreturn]] void run_picker(int n, bool checkbox, int ready_fd) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "bench-vm-%05d", i);
    names.emplace_back(name);
  }
  const long long arrived = now_ns();
  if (write(ready_fd, &arrived, sizeof arrived) != sizeof arrived) std::_Exit(3);
  std::vector<terminal::Choice> choices;
  choices.reserve(names.size());
  for (const auto& name : names) choices.push_back({name, name});
  terminal::NewtDialogs dialogs;
  try {
    if (checkbox) {
      dialogs.checkbox_list("Select VMs", "Choose VM(s) to manage:", choices,
                            terminal::Typing::filters);
    } else {
      dialogs.radio_list("Select VM", "Choose a VM to manage:", choices, terminal::Typing::filters);
    }
  } catch (...) {
    std::_Exit(4);
  }
  std::_Exit(0);
}

// Reads the pty until it has been quiet for kQuiet; returns when its last byte came, or
// nothing when nothing came.
std::optional<long long> drain(int fd) {
  std::optional<long long> last;
  char buffer[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(kQuiet.count()));
    if (ready <= 0) return last;
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return last;
    last = now_ns();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: picker_bench N radio|checkbox\n");
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const bool checkbox = std::strcmp(argv[2], "checkbox") == 0;
  int ready[2];
  if (pipe(ready) != 0) return 1;
  winsize size{30, 100, 0, 0};
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return 1;
  if (child == 0) {
    close(ready[0]);
    setenv("TERM", "xterm", 1);
    run_picker(n, checkbox, ready[1]);
  }
  close(ready[1]);
  long long arrived = 0;
  if (read(ready[0], &arrived, sizeof arrived) != sizeof arrived) return 1;
  std::optional<long long> drawn = drain(master);
  if (!drawn) return 1;
  std::printf("open_s %.4f\n", static_cast<double>(*drawn - arrived) / 1e9);

  // Narrowing, narrowing further, widening back to every entry, and a move.
  const std::vector<std::pair<const char*, std::string>> keys = {
      {"7", "7"},         {"3", "3"}, {"backspace", "\x7f"}, {"backspace", "\x7f"},
      {"down", "\x1b[B"}, {"v", "v"}, {"backspace", "\x7f"}};
  for (const auto& [name, bytes] : keys) {
    const long long sent = now_ns();
    if (write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 1;
    std::optional<long long> done = drain(master);
    if (!done) return 1;
    std::printf("key_s %s %.4f\n", name, static_cast<double>(*done - sent) / 1e9);
  }
  if (write(master, "\x1b", 1) != 1) return 1;
  drain(master);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
