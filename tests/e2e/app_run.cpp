// The real vcsm binary in tmux against the test bed, as a person would run it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e_bed.h"
#include "support/split_lines.h"

namespace {

const nlohmann::json kAppInventory = {
    {"username", "administrator@vsphere.local"},
    {"password", "s3cret"},
    {"hosts", {{{"name", "esx-01.lab.local"}}}},
    {"vms", {{{"name", "web-01"}, {"power_state", "poweredOn"}, {"host", "esx-01.lab.local"}}}},
};

// Index of the first screen line holding `text`, or -1.
int line_of(const std::string& screen, const std::string& text) {
  const std::vector<std::string> lines = testbed::split_lines(screen);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

// Each text is found first on the line right after the one before it.
::testing::AssertionResult on_consecutive_lines(const std::string& screen,
                                                const std::vector<std::string>& texts) {
  const int first = line_of(screen, texts.front());
  if (first < 0) {
    return ::testing::AssertionFailure() << "no '" << texts.front() << "' in\n" << screen;
  }
  for (std::size_t i = 1; i < texts.size(); ++i) {
    if (line_of(screen, texts[i]) != first + static_cast<int>(i)) {
      return ::testing::AssertionFailure()
             << "'" << texts[i] << "' is not right after '" << texts[i - 1] << "' in\n"
             << screen;
    }
  }
  return ::testing::AssertionSuccess();
}

class AppRun : public testing::Test {
 protected:
  static void SetUpTestSuite() { bed_ = std::make_unique<e2e::Bed>(kAppInventory); }
  static void TearDownTestSuite() { bed_.reset(); }

  void SetUp() override {
    // A directory of its own with an empty .env, so that no .env above the test's
    // directory leaks into the run.
    dir_ = std::filesystem::temp_directory_path() /
           ("vcsm-e2e-app-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "work");
    write_dotenv("");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writable by its owner only, whatever the umask: any other .env is not read.
  void write_dotenv(const std::string& text) {
    const auto path = dir_ / "work" / ".env";
    std::ofstream(path) << text;
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  // The bed's terminal, working in the directory of this test's .env.
  tmux::Options options(const std::vector<std::string>& args, bool with_token = true) const {
    tmux::Options settings = bed_->options(args);
    if (!with_token) settings.env.erase("VAULT_TOKEN");
    settings.cwd = (dir_ / "work").string();
    return settings;
  }
  std::unique_ptr<tmux::Session> start(const std::vector<std::string>& args,
                                       bool with_token = true) const {
    return std::make_unique<tmux::Session>(options(args, with_token));
  }

  static inline std::unique_ptr<e2e::Bed> bed_;
  std::filesystem::path dir_;
};

TEST_F(AppRun, ActionQuitWithSettingsFromDotenv) {
  // The token and Vault's address come from .env only; VCENTER_HOST from both, where the
  // environment's value (the simulator) beats the file's (a closed port).
  tmux::Options settings = options({"--action", "quit"}, /*with_token=*/false);
  settings.env.erase("VAULT_ADDR");
  write_dotenv("# test bed\nexport VAULT_ADDR=\"" + bed_->vault.url() + "\"\nVAULT_TOKEN='" +
               e2e::vault_token + "'\nVCENTER_HOST=127.0.0.1:9\n");
  const auto session = std::make_unique<tmux::Session>(settings);
  EXPECT_EQ(session->wait_exit(), 0) << session->screen();
  const std::string screen = session->screen();
  const int connected = line_of(screen, "Connected to vCenter: " + bed_->vcsim.host());
  ASSERT_GE(connected, 0) << screen;
  EXPECT_EQ(line_of(screen, "=== vCenter Snapshot Manager ==="), connected + 1) << screen;
  EXPECT_EQ(line_of(screen, "Disconnected from vCenter"), connected + 3) << screen;
  EXPECT_EQ(line_of(screen, "Selected operation"), -1) << screen;
}

TEST_F(AppRun, QuitFromTheMenu) {
  const auto session = start({});
  session->wait_for("Select Operation - Version 0.1.3");
  session->wait_for("Add VM DNS to Pi-hole");
  e2e::choose_operation(*session, "quit");
  EXPECT_EQ(session->wait_exit(), 0) << session->screen();
  EXPECT_TRUE(on_consecutive_lines(session->screen(),
                                   {"Selected operation: quit", "Disconnected from vCenter"}));
}

TEST_F(AppRun, CtrlCAtTheTokenPromptCancelsTheRun) {
  const auto session = start({}, /*with_token=*/false);
  session->wait_for("Valult root token :");  // trailing blanks are cut from the screen
  session->key("C-c");
  session->wait_for("Operation cancelled by user");
  EXPECT_EQ(session->wait_exit(), 0) << session->screen();
  const std::string screen = session->screen();
  EXPECT_EQ(line_of(screen, "Connected to"), -1) << screen;
  EXPECT_EQ(line_of(screen, "Traceback"), -1) << screen;
}

TEST_F(AppRun, CtrlCAtTheMenuClosesTheSessionFirst) {
  const auto session = start({});
  session->wait_for("Choose an operation to perform:");
  session->key("C-c");
  session->wait_for("Operation cancelled by user");
  EXPECT_EQ(session->wait_exit(), 0) << session->screen();
  EXPECT_TRUE(on_consecutive_lines(session->screen(),
                                   {"Disconnected from vCenter", "Operation cancelled by user"}));
}

// The help goes to standard output and a command-line error to standard error: the other
// stream is thrown away by the shell, and neither run reaches Vault.
TEST_F(AppRun, HelpAndCommandLineErrors) {
  struct Case {
    std::string shell;
    int status;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"--help 2>/dev/null", 0, "Velkorin helper - use env vars or pass credentials."},
      {"--print 2>/dev/null -h", 0, "-L, --launcher        Executed by launcher"},
      {"--bogus >/dev/null", 2, "error: unrecognized arguments: --bogus"},
      {"list >/dev/null", 2, "error: unrecognized arguments: list"},
      {"--action >/dev/null", 2, "error: argument -a/--action: expected one argument"},
  };
  const auto before = bed_->vault.requests().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shell);
    tmux::Options settings = options({});
    settings.argv = {"/bin/sh", "-c", std::string("exec '") + VCSM_BINARY + "' " + c.shell};
    tmux::Session session(settings);
    EXPECT_EQ(session.wait_exit(), c.status) << session.screen();
    EXPECT_NE(session.screen().find(c.shown), std::string::npos) << session.screen();
    EXPECT_EQ(session.screen().find("Connected to Vault"), std::string::npos);
  }
  EXPECT_EQ(bed_->vault.requests().size(), before);
}

}  // namespace
