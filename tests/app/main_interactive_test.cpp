// One run of main_interactive inside the top-level handler, against the simulator and
// the fake Vault, with scripted dialogs.
#include "app/main_interactive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/top_level_handler.h"
#include "support/scripted_dialogs.h"
#include "support/split_lines.h"
#include "support/testbed.h"
#include "terminal/console.h"
#include "vcenter/snapshot_manager.h"

namespace {

// One host with two VMs on it: web-01 is powered on and has an address, while db-01 is powered off
// and has none, so both kinds are there for list_vms_ips.
const nlohmann::json inventory = {
    {"username", "administrator@vsphere.local"},
    {"password", "s3cret"},
    {"hosts", {{{"name", "esx-01.lab.local"}}}},
    {"vms",
     {{{"name", "web-01"},
       {"power_state", "poweredOn"},
       {"ip", "10.0.0.5"},
       {"guest_full_name", "Ubuntu Linux (64-bit)"},
       {"host", "esx-01.lab.local"}},
      {{"name", "db-01"}, {"power_state", "poweredOff"}, {"host", "esx-01.lab.local"}}}},
};

// A method missing from the statistics counts as 0, so a reading taken before its first call can
// still be compared with a later one.
int method_count(const nlohmann::json& stats, const std::string& method) {
  return stats["methods"].value(method, 0);
}

// The two servers live for the whole suite, while each test gets its own scripted dialogs. Request
// counts therefore build up from test to test, and tests that check them compare against a reading
// taken at their own start.
class MainInteractive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    vcsim_ = std::make_unique<testbed::Vcsim>(inventory);
    vault_ = std::make_unique<testbed::FakeVault>("test-root-token");
  }
  // Ends the servers when the suite is over instead of leaving them to the destruction of static
  // objects at exit.
  static void TearDownTestSuite() {
    vcsim_.reset();
    vault_.reset();
  }

  // Every variable is written again, overwriting what is there, because the environment outlives a
  // test and one test replaces VAULT_TOKEN.
  void SetUp() override {
    ::setenv("SSL_CERT_FILE", testbed::certs().ca_file.c_str(), 1);
    ::setenv("VAULT_CACERT", testbed::certs().ca_file.c_str(), 1);
    ::setenv("VAULT_ADDR", vault_->url().c_str(), 1);
    ::setenv("VAULT_TOKEN", "test-root-token", 1);
    ::setenv("VCENTER_HOST", vcsim_->host().c_str(), 1);
    ::setenv("PIHOLE_IP", "127.0.0.1:9", 1);  // closed on loopback; never reached here
    // Two tests store an unusable log-in in the shared Vault, so the good one is put back before
    // each test.
    put_credentials(vcsim_->username(), vcsim_->password());
  }

  // Sets the log-in that the next run fetches from Vault. It has to be called before run(), as the
  // tests with an empty name or a wrong password do.
  static void put_credentials(const std::string& user, const std::string& password) {
    vault_->put_secret("vmware/vcenter", {{"username", user}, {"password", password}});
  }

  // What a run left behind: the console text split into lines, and the raw text of the handler's
  // trace stream, which stays empty unless a failure was traced.
  struct Outcome {
    std::vector<std::string> out;
    std::string trace;
  };

  // As the program runs it: main_interactive inside the top-level handler.
  Outcome run(app::Args args) {
    // Console and trace get separate streams, so a test can tell the message meant for the user
    // from the detail kept for diagnosis.
    std::ostringstream out, trace;
    terminal::Console console(out, /*colour=*/false);
    const int status = app::run_with_top_level_handler(
        [&] { app::main_interactive(args, dialogs_, console, {std::chrono::seconds(1)}); }, console,
        trace);
    // Runs that end in an error or an interrupt must return 0 here as well, so a test recognises
    // them by their output and trace. A mismatch does not stop the run's output from being
    // returned and checked.
    EXPECT_EQ(status, 0);
    return {testbed::split_lines(out.str()), trace.str()};
  }

  // The key drives the first pass only. Unless once is set or the key is quit, the menu opens
  // afterwards, so the test must script a radio answer for it.
  static app::Args action(std::string key, bool once = false, bool print_command = false) {
    app::Args args;
    args.action = std::move(key);
    args.once = once;
    args.print_command = print_command;
    return args;
  }

  // The four lines printed by a run that has logged in, before its first pass. Tests that index
  // into the output depend on this count, which makes element 4 the first line of the pass.
  std::vector<std::string> opening() const {
    return {"Connected to Vault", "Connected to vCenter: " + vcsim_->host(),
            "=== vCenter Snapshot Manager ===", "================================"};
  }
  // The first list is taken by value, so it can be extended and returned without changing the
  // caller's copy.
  static std::vector<std::string> concat(std::vector<std::string> a,
                                         const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  static inline std::unique_ptr<testbed::Vcsim> vcsim_;
  static inline std::unique_ptr<testbed::FakeVault> vault_;
  ScriptedDialogs dialogs_;
  // Closes a finished pass. Quitting, cancelling the menu or an exception leaves it out, so
  // counting these lines counts the passes that ran to their end.
  const std::string separator_ = "========================";
  const std::string disconnected_ = "Disconnected from vCenter";
  const std::string base_command_ = "vcsm";
};

// Null stands for a variable that is not set, as getenv reports it. A given value is kept whole,
// including its port.
TEST(VcenterHost, UnsetOrEmptyFallsBackToTheBuiltInAddress) {
  EXPECT_EQ(app::vcenter_host_from(nullptr), app::default_vcenter_host);
  EXPECT_EQ(app::vcenter_host_from(""), app::default_vcenter_host);
  EXPECT_EQ(app::vcenter_host_from("vc.lab.local:8443"), "vc.lab.local:8443");
}

TEST_F(MainInteractive, ActionQuitOpensAndClosesTheSessionOnly) {
  const auto before = vcsim_->stats();
  // The replay command is switched on to show that quit is not recorded: neither a command nor a
  // separator appears between the opening and the disconnect.
  const Outcome r = run(action("quit", false, /*print_command=*/true));
  EXPECT_EQ(r.out, concat(opening(), {disconnected_}));
  EXPECT_TRUE(dialogs_.calls().empty());
  EXPECT_EQ(method_count(vcsim_->stats(), "Logout"), method_count(before, "Logout") + 1);
}

TEST_F(MainInteractive, ActionOnceRunsOnePassWithoutTheMenu) {
  const Outcome r = run(action("list_vms_ips", /*once=*/true, /*print_command=*/true));
  // Four opening lines, the operation's title and three closing lines make eight. Stopping here on
  // fewer keeps the iterator arithmetic below within the vector; the listing in between is not
  // compared.
  ASSERT_GE(r.out.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(r.out.begin(), r.out.begin() + 4), opening());
  EXPECT_EQ(r.out[4], "=== List VMs with IPs ===");
  EXPECT_EQ(std::vector<std::string>(r.out.end() - 3, r.out.end()),
            (std::vector<std::string>{base_command_ + " --action=list_vms_ips", separator_,
                                      disconnected_}));
  EXPECT_TRUE(dialogs_.calls().empty());
}

// Keys match exactly, so "Create" is not "create". An unknown key still counts as a finished pass:
// "bogus" is reported, goes into the replay command as --action=bogus, and the menu follows. An
// empty key is treated the same way, unlike no action at all, which opens the menu directly.
TEST_F(MainInteractive, KeysOutsideTheTableAreReportedAndAppended) {
  for (const std::string key : {"", "Create", "QUIT", "bogus"}) {
    SCOPED_TRACE("key '" + key + "'");
    dialogs_.expect_radio("quit");
    const Outcome r = run(action(key, /*once=*/false, /*print_command=*/true));
    EXPECT_EQ(r.out, concat(opening(),
                            {"Invalid operation selected: " + key,
                             "Please select a valid operation", base_command_ + " --action=" + key,
                             separator_, "Selected operation: quit", disconnected_}));
    // Checked for each key, because the four runs share one dialogs_ object.
    dialogs_.done();
  }
}

TEST_F(MainInteractive, ReplayCommandGrowsOverPassesAndTheActionIsUsedOnce) {
  // The action supplies pass one, the first radio answer pass two, and the second answer quits. If
  // the action were used again, the menu answers would not be consumed in this order.
  dialogs_.expect_radio("list_vms_ips").expect_radio("quit");
  app::Args args = action("list_vms_ips", false, /*print_command=*/true);
  const Outcome r = run(args);
  std::vector<std::string> replays;
  for (const auto& line : r.out) {
    if (line.starts_with(base_command_ + " ")) replays.push_back(line);
  }
  // The command is printed after each pass with all the keys so far: one --action after the first
  // pass, two after the second. Quitting adds no third line.
  EXPECT_EQ(replays, (std::vector<std::string>{
                         base_command_ + " --action=list_vms_ips",
                         base_command_ + " --action=list_vms_ips --action=list_vms_ips"}));
  EXPECT_EQ(std::vector<std::string>(r.out.end() - 2, r.out.end()),
            (std::vector<std::string>{"Selected operation: quit", disconnected_}));
}

TEST_F(MainInteractive, MenuShowsTheOperationTableAndCancelEndsTheRun) {
  // An empty optional is a cancelled dialog, which the run reports as the operation "None".
  dialogs_.expect_radio(std::nullopt);
  const Outcome r = run({});
  EXPECT_EQ(r.out, concat(opening(), {"Selected operation: None", disconnected_}));

  ASSERT_EQ(dialogs_.calls().size(), 1u);
  const DialogCall& menu = dialogs_.calls()[0];
  // The version is also pinned by the --version test in options_test.cpp, so both expectations
  // change together.
  EXPECT_EQ(menu.title, "Select Operation - Version 0.1.3");
  EXPECT_EQ(menu.text, "Choose an operation to perform:");
  EXPECT_EQ(menu.typing, terminal::Typing::jumps);
  // Compared as a vector, so order counts as well as content: adding, moving or renaming an
  // operation has to be repeated here.
  const std::vector<terminal::Choice> expected = {
      {"create", "Create Snapshot"},
      {"restore", "Restore Snapshot"},
      {"list", "List Snapshots"},
      {"delete", "Delete Snapshot"},
      {"delete_all", "Delete All Snapshots"},
      {"list_vms_ips", "List VMs with IPs"},
      {"vm_start", "Start VM"},
      {"vm_stop", "Stop VM"},
      {"vm_destroy", "Delete VM"},
      {"vm_poweroff", "Power Off VM"},
      {"host_shutdown", "Shutdown ESXi Host"},
      {"host_restart", "Restart ESXi Host"},
      {"pihole_add", "Add VM DNS to Pi-hole"},
      {"quit", "Quit"},
  };
  EXPECT_EQ(menu.choices, expected);
}

TEST_F(MainInteractive, MenuThatCannotShowEndsTheRunLikeACancel) {
  dialogs_.expect_failure(DialogKind::radio, "no terminal here");
  const Outcome r = run({});
  EXPECT_EQ(r.out,
            concat(opening(), {"Error selecting operation: no terminal here", disconnected_}));
  // The failure is dealt with before it reaches the handler, so there is no trace, unlike a dialog
  // that fails inside a workflow.
  EXPECT_EQ(r.trace, "");
}

// Whatever escapes a pass closes the session first, then reaches the handler; no
// further pass, no replay command, no separator.
TEST_F(MainInteractive, EscapingFailureOrInterruptDisconnectsFirst) {
  // script queues the dialogs for the second pass, tail holds the last three output lines, and
  // traced tells whether the handler must write a trace. An interrupt is the user's choice and
  // leaves none.
  struct Case {
    const char* name;
    std::function<void(ScriptedDialogs&)> script;
    std::vector<std::string> tail;
    bool traced;
  };
  const std::vector<Case> cases = {
      {"dialog failure in a workflow",
       [](ScriptedDialogs& d) {
         d.expect_radio("create").expect_failure(DialogKind::checkbox, "dialog broke");
       },
       {"=== Create Snapshot ===", "Disconnected from vCenter", "Error: dialog broke"},
       true},
      {"interrupt in a workflow",
       [](ScriptedDialogs& d) { d.expect_radio("create").expect_interrupt(DialogKind::checkbox); },
       {"=== Create Snapshot ===", "Disconnected from vCenter", "Operation cancelled by user"},
       false},
      {"interrupt at the menu",
       [](ScriptedDialogs& d) { d.expect_interrupt(DialogKind::radio); },
       {separator_, "Disconnected from vCenter", "Operation cancelled by user"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.script(dialogs_);
    // The action makes the first pass succeed, so the scripted trouble strikes in the second.
    const Outcome r = run(action("list_vms_ips", false, /*print_command=*/true));
    ASSERT_GE(r.out.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(r.out.end() - 3, r.out.end()), c.tail);
    // The single separator and the single replay command belong to the first pass. A second one
    // would mean that the broken pass had been treated as finished.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), separator_), 1);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), base_command_ + " --action=list_vms_ips"), 1);
    EXPECT_EQ(!r.trace.empty(), c.traced) << r.trace;
    if (c.traced) {
      EXPECT_NE(r.trace.find("dialog broke"), std::string::npos) << r.trace;
    }
    dialogs_.done();
  }
}

TEST_F(MainInteractive, PiholeFailureAfterEarlierPassesEndsTheRun) {
  // No "pihole" secret in Vault: the workflow's first step fails.
  dialogs_.expect_radio("pihole_add");
  // Starts with a listing that succeeds, so the failure comes from a later pass chosen at the
  // menu.
  const Outcome r = run(action("list_vms_ips"));
  ASSERT_GE(r.out.size(), 2u);
  // The disconnect stands before the error because the session is closed while the exception is on
  // its way to the handler.
  EXPECT_EQ(r.out[r.out.size() - 2], disconnected_);
  EXPECT_TRUE(r.out.back().starts_with("Error: ")) << r.out.back();
  EXPECT_FALSE(r.trace.empty());
}

TEST_F(MainInteractive, EmptyUserNameStopsBeforeAnyConnection) {
  const auto before = vcsim_->stats();
  put_credentials("", "s3cret");
  const Outcome r = run(action("quit"));
  EXPECT_EQ(r.out,
            (std::vector<std::string>{
                "Connected to Vault", "Error: Missing required environment variables",
                "Please set VCENTER_HOST, VCENTER_USER, and VCENTER_PASSWORD in your .env file"}));
  // An unchanged request count shows that the missing name was noticed before the simulator was
  // contacted at all.
  EXPECT_EQ(vcsim_->stats()["requests"], before["requests"]);
}

TEST_F(MainInteractive, RefusedLogInEndsQuietlyWithoutBannerOrDisconnect) {
  put_credentials(vcsim_->username(), "wrong");
  const Outcome r = run(action("quit"));
  // Exactly two lines also rules out the banner and the disconnect message, as no session was ever
  // opened.
  ASSERT_EQ(r.out.size(), 2u) << testing::PrintToString(r.out);
  EXPECT_EQ(r.out[0], "Connected to Vault");
  EXPECT_TRUE(r.out[1].starts_with("Failed to connect to vCenter: ")) << r.out[1];
  EXPECT_EQ(r.out[1].find("wrong"), std::string::npos);  // the password stays secret
  EXPECT_EQ(r.trace, "");
}

TEST_F(MainInteractive, RefusedVaultTokenReachesTheHandlerBeforeVcenter) {
  const auto before = vcsim_->stats();
  ::setenv("VAULT_TOKEN", "not-the-token", 1);
  const Outcome r = run(action("quit"));
  ASSERT_EQ(r.out.size(), 1u) << testing::PrintToString(r.out);
  EXPECT_EQ(r.out[0], "Error: Failed to authenticate with Vault");
  EXPECT_NE(r.trace.find("Failed to authenticate with Vault"), std::string::npos) << r.trace;
  // The trace may say that authentication failed, but it must not repeat the token that was tried.
  EXPECT_EQ(r.trace.find("not-the-token"), std::string::npos);
  EXPECT_EQ(vcsim_->stats()["requests"], before["requests"]);
}

}  // namespace
