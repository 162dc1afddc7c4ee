#pragma once
// A program run to its end without a terminal: standard input from /dev/null, standard
// output and standard error captured apart, the environment given whole.
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testbed {

struct Finished {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// A signal sent to the program once, as soon as `ready` holds (asked every 100 ms while the
// program runs).
struct SignalWhen {
  std::function<bool()> ready;
  int signal = SIGINT;
};

// Throws when the program cannot be started or is still running after `timeout_seconds`
// (it is then killed).
Finished run_binary(const std::vector<std::string>& argv,
                    const std::map<std::string, std::string>& env, int timeout_seconds = 120,
                    const SignalWhen& when = {});

}  // namespace testbed
