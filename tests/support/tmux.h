#pragma once
// Drives a command in a detached tmux session on a socket of its own, as a person at a
// terminal would: keys in, screen out. The session and its server end with the object.
#include <chrono>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tmux {

struct Options {
  std::vector<std::string> argv;  // the command and its arguments (no shell involved)
  // The command's whole environment is PATH, HOME, LANG=C.UTF-8, TERM (tmux's) and these;
  // nothing else leaks in from the test process.
  std::map<std::string, std::string> env;
  std::string cwd;  // empty: the test's working directory
  int width = 100;
  int height = 30;
  // Standard input from this file instead of the terminal (e.g. "/dev/null").
  std::string stdin_file;
};

// A wait ran out; what() holds the screen at that moment.
struct Timeout : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Session {
 public:
  explicit Session(const Options& options);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Literal text, typed as is.
  void type(const std::string& text);
  // Named keys in tmux's names: "Enter", "Escape", "Space", "Tab", "BTab", "Down", "Up",
  // "Left", "Right", "BSpace", "C-c", "C-u", ...
  void keys(std::initializer_list<std::string> names);
  void key(const std::string& name) { keys({name}); }

  // The visible screen, one line per row, trailing blanks cut (so wait for texts
  // without trailing blanks).
  std::string screen() const;
  // The lines that scrolled off the top, then the screen, in the same form.
  std::string transcript() const;
  // The normal screen, also while a full-screen dialog shows on the alternate one: what a
  // program printed between its dialogs.
  std::string normal_screen() const;
  // Waits until `text` shows on screen and returns the screen; throws Timeout with
  // the screen otherwise.
  std::string wait_for(const std::string& text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
  // Waits until `text` shows on the normal screen (normal_screen()), dialog or not.
  std::string wait_for_output(const std::string& text,
                              std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
  // Waits until `text` no longer shows on screen.
  std::string wait_gone(const std::string& text,
                        std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
  // Waits for the command to end and returns its exit status (128+N after signal N);
  // throws Timeout with the screen if it does not end in time.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
  // The exit status if the command has ended.
  std::optional<int> exit_status() const;
  // The command's process id, for signals; waits until it has started.
  int command_pid(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // A tmux format about the pane, e.g. "#{alternate_on}", "#{cursor_flag}", "#{pane_tty}".
  std::string pane(const std::string& format) const;

 private:
  std::string tmux(const std::vector<std::string>& args, bool check = true) const;
  std::string socket_;
  std::string target_;
  std::string dir_;  // private temporary directory holding the status file
  std::string status_file_;
};

}  // namespace tmux
