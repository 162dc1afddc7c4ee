// The ways a run is ended from outside: an interrupt sent with kill, SIGTERM, SIGQUIT
// (Ctrl-\), SIGHUP, a terminal that goes away and a closed pipe. Each logs the session
// out, leaves the terminal as it found it and ends with status 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_bed.h"

namespace {

using namespace std::chrono_literals;

const nlohmann::json kSignalInventory = nlohmann::json::parse(R"json({
  "username": "administrator@vsphere.local", "password": "Sig-Pa55",
  "hosts": [{"name": "esx-01.lab.local"}],
  "vms": [
    {"name": "app-01", "power_state": "poweredOn"},
    {"name": "app-02", "power_state": "poweredOff"},
    {"name": "app-03", "power_state": "poweredOn"}
  ]
})json");

struct SignalCase {
  const char* name;
  int signal;
  bool at_prompt;             // else at the operation menu, with the session open
  const char* key = nullptr;  // typed in the terminal, which raises the signal; else kill
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

const std::vector<SignalCase> kSignalCases = {
    {"SigintAtMenu", SIGINT, false},
    {"SigtermAtMenu", SIGTERM, false},
    {"SighupAtMenu", SIGHUP, false},
    {"SigquitAtMenu", SIGQUIT, false},
    {"SigintAtPrompt", SIGINT, true},
    {"SigtermAtPrompt", SIGTERM, true},
    {"SighupAtPrompt", SIGHUP, true},
    // The prompt's terminal turns keys into signals: Ctrl-\ is SIGQUIT.
    {"CtrlBackslashAtPrompt", SIGQUIT, true, "C-\\"},
};

class Signals : public testing::TestWithParam<SignalCase> {
 protected:
  static void SetUpTestSuite() { bed_ = std::make_unique<e2e::Bed>(kSignalInventory); }
  static void TearDownTestSuite() { bed_.reset(); }
  static int logouts() { return bed_->vcsim.calls("Logout"); }
  static inline std::unique_ptr<e2e::Bed> bed_;
};

// Echo is on in the terminal of the pane.
bool echo_on(const tmux::Session& session) {
  const std::string tty = session.pane("#{pane_tty}");
  const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY);
  termios mode{};
  const bool read = fd >= 0 && tcgetattr(fd, &mode) == 0;
  if (fd >= 0) close(fd);
  return read && (mode.c_lflag & ECHO) != 0;
}

TEST_P(Signals, EndTheRunAsAnInterruptDoes) {
  const SignalCase& c = GetParam();
  tmux::Options options = bed_->options({});
  if (c.at_prompt) options.env.erase("VAULT_TOKEN");
  tmux::Session s(options);
  s.wait_for(c.at_prompt ? "Valult root token :" : "Choose an operation to perform:");
  const int before = logouts();
  if (c.key != nullptr) {
    s.key(c.key);
  } else {
    ASSERT_EQ(kill(s.command_pid(), c.signal), 0) << std::strerror(errno);
  }

  // At once: the open dialog or prompt does not wait for an answer.
  EXPECT_EQ(s.wait_exit(60s), 0);
  const std::string screen = s.screen();
  // The terminal is back: the normal screen, the cursor shown, echo on.
  EXPECT_EQ(s.pane("#{alternate_on}"), "0");
  EXPECT_EQ(s.pane("#{cursor_flag}"), "1");
  EXPECT_TRUE(echo_on(s));
  if (!c.at_prompt) {
    EXPECT_NE(screen.find("Connected to vCenter"), std::string::npos) << screen;
    EXPECT_EQ(logouts(), before + 1);
  }
  // After a hang-up nothing more is printed.
  const bool quiet = c.signal == SIGHUP;
  EXPECT_EQ(screen.find("Operation cancelled by user") == std::string::npos, quiet) << screen;
  if (!c.at_prompt && !quiet) {
    EXPECT_TRUE(
        e2e::shows_block(screen, {"Disconnected from vCenter", "Operation cancelled by user"}));
  }
  EXPECT_EQ(screen.find("Traceback"), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(Run, Signals, testing::ValuesIn(kSignalCases),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                           return info.param.name;
                         });

// The terminal itself goes (its window is closed): the hang-up still logs the session out.
TEST_F(Signals, ClosedTerminalLogsTheSessionOut) {
  auto s = bed_->run({});
  s->wait_for("Choose an operation to perform:");
  const int before = logouts();
  const int pid = s->command_pid();
  s.reset();  // ends tmux: the terminal hangs up
  // Gone, or a zombie left to a parent that does not reap.
  const auto ended = [&] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    return !std::getline(stat, line) || line.substr(line.rfind(')') + 2, 1) == "Z";
  };
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!ended() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(ended());
  // Twice at times: when the dialog sees its input end before the signal arrives, the
  // signal cuts the log-out short, and the manager's last log-out at exit repeats it.
  EXPECT_GE(logouts(), before + 1);
}

// The reader of the table goes after one line: the rest ends quietly, nothing on standard
// error, the session logged out, status 0.
TEST_F(Signals, ClosedPipeEndsTheRunQuietly) {
  tmux::Options options = bed_->options({});
  options.argv = {"/bin/bash", "-c",
                  std::string("'") + VCSM_BINARY +
                      "' --action list_vms_ips --once | head -1; exit ${PIPESTATUS[0]}"};
  const int before = logouts();
  tmux::Session s(options);
  EXPECT_EQ(s.wait_exit(), 0) << s.screen();
  EXPECT_EQ(e2e::shown_lines(s.screen()), std::vector<std::string>{"Connected to Vault"});
  EXPECT_EQ(logouts(), before + 1);
}

}  // namespace
