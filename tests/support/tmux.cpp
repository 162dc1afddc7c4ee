/*
 * Runs a command inside a detached tmux session and polls its screen until an expected state
 * appears. The session calls end in run(), which spawns one tmux client, collects its output and
 * reaps it; the unique socket name ties the successive clients to the same server. The constructor
 * builds a shell script that runs the command and then writes its exit status to a file in a
 * private directory. Waiting for text reads captured screens, while waiting for the end reads that
 * file, so the two paths meet only in the timeout message.
 */
#include "support/tmux.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/shell_quote.h"
#include "support/split_lines.h"

extern char** environ;

namespace tmux {
namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  int status;
  std::string out;
};

// Runs a program with its standard output (and error) captured; no shell involved.
Run run(const std::vector<std::string>& argv) {
  int fds[2];
  // Close-on-exec keeps the original pipe ends out of the child; only the copies made on
  // descriptors 1 and 2 survive. A stray write end would hold off the end of file that the read
  // loop waits for.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

  // tmux refuses some commands when it believes it runs inside another tmux.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TMUX=", 5) != 0 && std::strncmp(*e, "TMUX_PANE=", 10) != 0) {
      env_strings.emplace_back(*e);
    }
  }
  std::vector<char*> envp;
  // Pointers are taken only once env_strings is complete, because a growing vector moves its
  // strings and would leave them dangling.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end before reading, or read() would never report end of
  // file.
  close(fds[1]);
  // posix_spawnp returns the error number instead of setting errno, hence strerror(rc).
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  Run result{0, {}};
  char buffer[4096];
  // Output is drained before waitpid: a child that writes more than the pipe holds would otherwise
  // block while the parent waits for it to exit.
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Follows the shell's convention, so a child killed by signal 9 gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The process id separates test processes running at once, the counter separates sessions within
// one: process 4242 gets vcsm-test-4242-0, then vcsm-test-4242-1.
std::string unique_socket() {
  static std::atomic<int> counter{0};
  return "vcsm-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

std::string trim_screen(const std::string& raw) {
  std::string out;
  for (std::string line : testbed::split_lines(raw)) {
    // For "ab  " the last non-blank is at 1, so erasing starts at 2. On a blank line the search
    // gives npos, which plus one wraps to 0 and empties the line.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + '\n';
  }
  return out;
}

}  // namespace

Session::Session(const Options& options) : socket_(unique_socket()), target_("main") {
  if (options.argv.empty()) throw std::invalid_argument("tmux::Session needs a command");
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char dir_template[] = "/tmp/vcsm-tmux-XXXXXX";
  if (mkdtemp(dir_template) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  dir_ = dir_template;
  status_file_ = dir_ + "/status";
  // The shell writes the status (tmux's own pane status proved unreliable); its trap
  // keeps it alive when Ctrl-C or Ctrl-\ reaches the whole foreground group.
  std::string script =
      "trap : INT QUIT; env -i PATH=" +
      base::shell_quote(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") +
      " HOME=" + base::shell_quote(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") +
      " LANG=C.UTF-8 \"TERM=$TERM\"";
  // These follow the defaults on env's command line, so an entry for PATH, HOME, LANG or TERM
  // overrides the default. Quoting name and value together keeps them one argument.
  for (const auto& [name, value] : options.env)
    script += " " + base::shell_quote(name + "=" + value);
  for (const auto& arg : options.argv) script += " " + base::shell_quote(arg);
  // Placed before the semicolon, the redirection applies to the command alone.
  if (!options.stdin_file.empty()) script += " < " + base::shell_quote(options.stdin_file);
  // The shell then stays, since tmux scrolls the screen of a dead pane by a line.
  script += "; echo $? > " + base::shell_quote(status_file_) + "; exec sleep infinity";

  // The commands go in one tmux call, separated by ";" arguments: a server without sessions would
  // exit between separate calls, and the option has to be set before the pane exists.
  std::vector<std::string> args = {"start-server",
                                   ";",
                                   "set-option",
                                   "-g",
                                   "remain-on-exit",
                                   "on",
                                   ";",
                                   "new-session",
                                   "-d",
                                   "-s",
                                   target_,
                                   "-x",
                                   std::to_string(options.width),
                                   "-y",
                                   std::to_string(options.height)};
  if (!options.cwd.empty()) {
    args.insert(args.end(), {"-c", options.cwd});
  }
  args.insert(args.end(), {"/bin/sh", "-c", script});
  try {
    tmux(args);
  } catch (...) {
    // The destructor doesn't run when a constructor throws, so the cleanup happens here. With
    // checking off, a failing status from kill-server doesn't replace the original error.
    tmux({"kill-server"}, false);
    rmdir(dir_.c_str());
    throw;
  }
}

Session::~Session() {
  tmux({"kill-server"}, false);
  // The file goes first because rmdir removes only an empty directory; it is absent if the command
  // never ended.
  std::remove(status_file_.c_str());
  rmdir(dir_.c_str());
}

namespace {

// One tmux command on the session's own server.
Run run_tmux(const std::string& socket, const std::vector<std::string>& args) {
  // Reading /dev/null as the configuration keeps a user's own tmux settings from changing the
  // results.
  std::vector<std::string> argv = {"tmux", "-u", "-L", socket, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv);
}

}  // namespace

std::string Session::tmux(const std::vector<std::string>& args, bool check) const {
  Run r = run_tmux(socket_, args);
  if (check && r.status != 0) {
    throw std::runtime_error("tmux " + args.front() + " failed (" + std::to_string(r.status) +
                             "): " + r.out);
  }
  return r.out;
}

// With -l, the text "Enter" is typed as five letters instead of pressing the key.
void Session::type(const std::string& text) { tmux({"send-keys", "-t", target_, "-l", text}); }

void Session::keys(std::initializer_list<std::string> names) {
  std::vector<std::string> args = {"send-keys", "-t", target_};
  args.insert(args.end(), names.begin(), names.end());
  tmux(args);
}

std::string Session::screen() const {
  return trim_screen(tmux({"capture-pane", "-p", "-t", target_}));
}

std::string Session::transcript() const {
  // A "-" for -S means the start of the history, and for -E the end of the visible screen.
  return trim_screen(tmux({"capture-pane", "-p", "-S", "-", "-E", "-", "-t", target_}));
}

std::string Session::normal_screen() const {
  // -a is the normal screen saved while the alternate one shows; without an alternate
  // screen it fails, and the screen is the normal one.
  Run saved = run_tmux(socket_, {"capture-pane", "-p", "-a", "-t", target_});
  // Goes through run_tmux directly because a failing status is an expected answer here, where
  // tmux() would throw.
  return saved.status == 0 ? trim_screen(saved.out) : screen();
}

namespace {

// The condition is tested before the deadline, so even a zero timeout gets one look. The returned
// text is the very capture that met the condition, not a later one.
template <typename Done>
std::string poll_screen(const Session& session, std::chrono::milliseconds timeout,
                        const std::string& what, Done done, bool normal = false) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    std::string shown = normal ? session.normal_screen() : session.screen();
    if (done(shown)) return shown;
    if (Clock::now() >= deadline) {
      throw Timeout("timed out waiting for " + what + "; the screen:\n" + shown);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

std::string Session::wait_for(const std::string& text, std::chrono::milliseconds timeout) const {
  return poll_screen(*this, timeout, "\"" + text + "\" to show",
                     [&](const std::string& s) { return s.find(text) != std::string::npos; });
}

std::string Session::wait_for_output(const std::string& text,
                                     std::chrono::milliseconds timeout) const {
  return poll_screen(
      *this, timeout, "\"" + text + "\" to be printed",
      [&](const std::string& s) { return s.find(text) != std::string::npos; }, true);
}

// Returns at once if the text has not appeared yet, so wait for it to show first when its
// disappearance matters.
std::string Session::wait_gone(const std::string& text, std::chrono::milliseconds timeout) const {
  return poll_screen(*this, timeout, "\"" + text + "\" to go",
                     [&](const std::string& s) { return s.find(text) == std::string::npos; });
}

std::string Session::pane(const std::string& format) const {
  std::string out = tmux({"display-message", "-p", "-t", target_, format});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Finds the command by scanning /proc for a process whose parent is the pane's shell. Once the
// command has ended the shell has become sleep and has no such child, so the call runs into
// Timeout.
int Session::command_pid(std::chrono::milliseconds timeout) const {
  // The pane's shell runs the command as its child (env replaces itself with it).
  const int shell = std::stoi(pane("#{pane_pid}"));
  auto deadline = Clock::now() + timeout;
  for (;;) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      // Entries that are not processes, and processes that ended since the listing, yield no line
      // and are skipped.
      if (!std::getline(stat, line)) continue;
      // pid (comm) state ppid ...: the name may hold blanks and parentheses.
      std::istringstream rest(line.substr(line.rfind(')') + 1));
      std::string state;
      int ppid = 0;
      if (rest >> state >> ppid && ppid == shell) return std::stoi(entry.path().filename());
    }
    if (Clock::now() >= deadline) {
      throw Timeout("timed out waiting for the command to start; the screen:\n" + screen());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::optional<int> Session::exit_status() const {
  std::ifstream file(status_file_);
  int status = -1;
  // The shell writes the number and a newline; a half-written file reads as not yet.
  std::string line;
  // getline sets eof when it runs out of data before a newline, so "13" without one counts as
  // unfinished, while "130" and a newline gives 130.
  if (!std::getline(file, line) || file.eof()) return std::nullopt;
  status = std::atoi(line.c_str());
  return status;
}

int Session::wait_exit(std::chrono::milliseconds timeout) const {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (auto status = exit_status()) return *status;
    if (Clock::now() >= deadline) {
      throw Timeout("timed out waiting for the command to end; the screen:\n" + screen());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace tmux
