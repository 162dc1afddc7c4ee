/*
 * Runs a program with exactly the given arguments and environment and collects its output, errors
 * and exit status. One loop polls both pipes, so that neither can fill up and stall the child, and
 * ends when both are closed. On the way it can send one signal once a condition holds, and it
 * kills the child at the deadline.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace testbed {

Finished run_binary(const std::vector<std::string>& argv,
                    const std::map<std::string, std::string>& env, int timeout_seconds,
                    const SignalWhen& when) {
  int out[2];
  int err[2];
  // Close-on-exec keeps the pipe's original descriptors out of the child; the copies that dup2
  // makes at 1 and 2 stay open.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed: " + std::string(std::strerror(errno)));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> pairs;
  for (const auto& [name, value] : env) pairs.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once pairs is complete, since a push_back that reallocates could leave
  // them dangling.
  for (auto& p : pairs) envp.push_back(p.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // With a write end still open here, read would never report the end of output.
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(out[0]);
    close(err[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }

  Finished finished;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&finished.out, &finished.err};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int open = 2;
  bool signalled = !when.ready;
  while (open > 0) {
    if (!signalled && when.ready()) {
      kill(pid, when.signal);
      signalled = true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(out[0]);
      close(err[0]);
      throw std::runtime_error(argv[0] + " still running after " + std::to_string(timeout_seconds) +
                               " s; its errors:\n" + finished.err);
    }
    // Until the signal is sent, poll wakes at least every 100 ms so that ready() is asked again
    // even when the child prints nothing.
    const auto wait = signalled ? left.count() : std::min<long>(left.count(), 100);
    if (poll(fds, 2, static_cast<int>(wait)) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll ignores a negative descriptor, so the other pipe can be read on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is reported as a shell does: SIGTERM, 15, gives 143.
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return finished;
}

}  // namespace testbed
