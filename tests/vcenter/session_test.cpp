// The vCenter session: its address, opening and closing it, and waiting for tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/failure.h"
#include "base/interrupt.h"
#include "net/http_client.h"
#include "support/manager_bed.h"
#include "support/silent_peer.h"
#include "terminal/interrupt.h"
#include "vcenter/snapshot_manager.h"
#include "vcenter/vm_snapshots.h"
#include "vsphere/soap_client.h"

namespace {

using testbed::kUnconnected;
using testbed::ManagerBed;

const char* kSessionInventory = R"({
  "username": "admin", "password": "Pa55<word>",
  "hosts": [{"name": "esx-01"}],
  "vms": [{"name": "app-01", "host": "esx-01"}, {"name": "app-02", "host": "esx-01",
           "snapshots": [{"name": "before"}]}]})";

class SessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vcsim_ = new testbed::Vcsim(nlohmann::json::parse(kSessionInventory));
  }
  static void TearDownTestSuite() {
    delete vcsim_;
    vcsim_ = nullptr;
  }
  static testbed::Vcsim* vcsim_;
};
testbed::Vcsim* SessionTest::vcsim_ = nullptr;

TEST_F(SessionTest, ConnectsAndDisconnectsOnceWithItsLines) {
  ManagerBed c(*vcsim_, kUnconnected);
  int logouts = vcsim_->calls("Logout");
  ASSERT_TRUE(c.manager->connect());
  EXPECT_EQ(c.take(), "Connected to vCenter: " + vcsim_->host() + "\n");
  EXPECT_TRUE(c.manager->connected());

  c.manager->disconnect();
  EXPECT_EQ(c.take(), "Disconnected from vCenter\n");
  c.manager->disconnect();
  EXPECT_EQ(c.take(), "");
  c.manager.reset();  // the exit log-out finds the session closed
  EXPECT_EQ(vcsim_->calls("Logout"), logouts + 1);
}

TEST_F(SessionTest, TheExitLogOutClosesAnOpenSessionSilently) {
  ManagerBed c(*vcsim_, kUnconnected);
  ASSERT_TRUE(c.manager->connect());
  c.take();
  int logouts = vcsim_->calls("Logout");
  c.manager.reset();
  EXPECT_EQ(vcsim_->calls("Logout"), logouts + 1);
  EXPECT_EQ(c.take(), "");
}

TEST_F(SessionTest, AFailedConnectPrintsItsLineAndLeavesNothingToClose) {
  testbed::SilentPeer silent;  // takes the connection, never starts TLS
  const std::string silent_host = "127.0.0.1:" + std::to_string(silent.port());
  struct Case {
    const char* what;
    std::string host;
    std::string password;
    bool trust_test_ca;
    std::string line;  // the whole line, or its start when it ends in "..."
  };
  const std::vector<Case> cases = {
      {"refused log-in", vcsim_->host(), "wrong<&>", true,
       "Failed to connect to vCenter: InvalidLogin: Cannot complete login due to an incorrect "
       "user name or password.\n"},
      {"certificate from an unknown CA", vcsim_->host(), vcsim_->password(), false,
       "Failed to connect to vCenter: vCenter at " + vcsim_->host() +
           ": SSL certificate problem..."},
      {"peer that never completes TLS", silent_host, vcsim_->password(), true,
       "Failed to connect to vCenter: vCenter at " + silent_host + ": SSL connection timeout\n"},
      {"malformed address", "127.0.0.1:99999", vcsim_->password(), true,
       "Failed to connect to vCenter: Invalid vCenter port in '127.0.0.1:99999'\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::ostringstream out;
    terminal::Console console(out, false);
    if (k.trust_test_ca) {
      setenv("SSL_CERT_FILE", testbed::certs().ca_file.c_str(), 1);
    } else {
      unsetenv("SSL_CERT_FILE");
    }
    {
      vcenter::ManagerSettings settings{.max_task_wait = std::chrono::seconds(1),
                                        .console = &console,
                                        .transport = net::make_http_client};
      settings.http.connect_seconds = 1;  // vcsm's 30 s, shortened for the test
      vcenter::VCenterSnapshotManager manager(k.host, vcsim_->username(), k.password, 443,
                                              settings);
      EXPECT_FALSE(manager.connect());
      EXPECT_FALSE(manager.connected());
      manager.disconnect();
    }
    std::string text = out.str();
    if (k.line.ends_with("...")) {
      EXPECT_TRUE(text.starts_with(k.line.substr(0, k.line.size() - 3))) << text;
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    } else {
      EXPECT_EQ(text, k.line);
    }
    EXPECT_EQ(text.find(vcsim_->password()), std::string::npos);
  }
}

// Starts a snapshot task on app-01, which succeeds whatever the VM's state.
vsphere::MoRef snapshot_task(vcenter::VCenterSnapshotManager& manager) {
  auto vm = manager.get_vm_by_name("app-01");
  EXPECT_TRUE(vm);
  return vsphere::read_ref(
      manager.session()
          .soap
          .call("CreateSnapshot_Task", vm->ref,
                {vsphere::Arg::text("name", "s"), vsphere::Arg::boolean("memory", false),
                 vsphere::Arg::boolean("quiesce", false)})
          .returnval());
}

// A manager whose console stands for a terminal, where the progress line shows; the
// stream may react to what is written (an interrupt at the first progress line, say).
struct OnTerminal {
  struct Buffer : std::stringbuf {
    std::function<void(const std::string&)> on_write = [](const std::string&) {};
    int sync() override {
      on_write(str());
      return 0;
    }
  } buffer;
  std::ostream out{&buffer};
  terminal::Console console{out, /*colour=*/false, /*transient=*/true};
  const int trust = setenv("SSL_CERT_FILE", testbed::certs().ca_file.c_str(), 1);
  vcenter::VCenterSnapshotManager manager;
  explicit OnTerminal(const testbed::Vcsim& vcsim)
      : manager(vcsim.host(), vcsim.username(), vcsim.password(), 443,
                {.max_task_wait = std::chrono::seconds(1),
                 .console = &console,
                 .transport = net::make_http_client}) {
    EXPECT_TRUE(manager.connect());
    buffer.str("");
  }
};

TEST_F(SessionTest, WaitingForATaskPrintsItsOutcomeAndDestroysItsFilter) {
  ManagerBed c(*vcsim_, kUnconnected);
  ASSERT_TRUE(c.manager->connect());
  c.take();
  int filters = vcsim_->calls("CreateFilter");
  int destroyed = vcsim_->calls("DestroyPropertyFilter");

  // Ended at the first read: no filter and no wait, then the final read.
  vsphere::MoRef task = snapshot_task(*c.manager);
  int waits = vcsim_->calls("WaitForUpdatesEx");
  int reads = vcsim_->calls("RetrievePropertiesEx");
  c.manager->_wait_for_task(task, "Creating snapshot");
  EXPECT_EQ(c.take(), "Creating snapshot completed successfully\n");
  EXPECT_EQ(vcsim_->calls("WaitForUpdatesEx"), waits);
  EXPECT_EQ(vcsim_->calls("RetrievePropertiesEx"), reads + 2);

  vcsim_->fail_next_task("CreateSnapshot_Task", "app-01", "VM 'app-01' is <locked>");
  task = snapshot_task(*c.manager);
  c.manager->_wait_for_task(task, "Creating snapshot");
  EXPECT_EQ(c.take(), "Error during Creating snapshot: VM 'app-01' is <locked>\n");

  // A task that runs for a while: waited on until it ends; piped output shows no progress.
  vcsim_->set_task_delay_ms(600);
  task = snapshot_task(*c.manager);
  waits = vcsim_->calls("WaitForUpdatesEx");
  c.manager->_wait_for_task(task, "Creating snapshot");
  vcsim_->set_task_delay_ms(0);
  EXPECT_EQ(c.take(), "Creating snapshot completed successfully\n");
  EXPECT_GT(vcsim_->calls("WaitForUpdatesEx"), waits + 1);

  // Only the task still running at the first read had a filter.
  EXPECT_EQ(vcsim_->calls("CreateFilter"), filters + 1);
  EXPECT_EQ(vcsim_->calls("DestroyPropertyFilter"), destroyed + 1);
}

TEST_F(SessionTest, OnATerminalTheProgressShowsAndIsErasedBeforeTheOutcome) {
  OnTerminal t(*vcsim_);
  vcsim_->set_task_delay_ms(800);
  vsphere::MoRef task = snapshot_task(t.manager);
  t.manager._wait_for_task(task, "Creating snapshot");
  vcsim_->set_task_delay_ms(0);
  // Each state overwrites the last (the simulator starts at 0 %, and is at 50 % half-way);
  // the outcome line starts on an erased line.
  EXPECT_EQ(t.buffer.str(),
            "\rCreating snapshot: 0%\x1b[K\rCreating snapshot: 50%\x1b[K\r\x1b[K"
            "Creating snapshot completed successfully\n");
}

TEST_F(SessionTest, AnInterruptedWaitDestroysItsFilterAndErasesTheProgress) {
  OnTerminal t(*vcsim_);
  bool pressed = false;
  t.buffer.on_write = [&](const std::string& text) {
    if (!pressed && text.find('%') != std::string::npos) {
      pressed = true;
      base::request_interrupt();  // Ctrl-C while the progress line shows
    }
  };
  int destroyed = vcsim_->calls("DestroyPropertyFilter");
  vcsim_->set_task_delay_ms(800);
  vsphere::MoRef task = snapshot_task(t.manager);
  EXPECT_THROW(t.manager._wait_for_task(task, "Creating snapshot"), base::Interrupted);
  vcsim_->set_task_delay_ms(0);
  t.buffer.on_write = [](const std::string&) {};
  EXPECT_FALSE(base::interrupt_requested());
  EXPECT_EQ(vcsim_->calls("DestroyPropertyFilter"), destroyed + 1);
  EXPECT_EQ(t.buffer.str(), "\rCreating snapshot: 0%\x1b[K\r\x1b[K");
}

TEST_F(SessionTest, AFailedWaitGoesToTheCallerAndLeavesNoFilterBehind) {
  ManagerBed c(*vcsim_, kUnconnected);
  ASSERT_TRUE(c.manager->connect());
  c.take();
  const int filters = vcsim_->calls("CreateFilter");
  const int destroyed = vcsim_->calls("DestroyPropertyFilter");
  EXPECT_THROW(c.manager->_wait_for_task({"Task", "task-999999"}, "Creating snapshot"),
               vsphere::Fault);
  EXPECT_EQ(vcsim_->calls("CreateFilter") - filters,
            vcsim_->calls("DestroyPropertyFilter") - destroyed);
  EXPECT_EQ(c.take(), "");
  // A filter left behind would make every later wait of the session fail the same way.
  c.manager->_wait_for_task(snapshot_task(*c.manager), "Creating snapshot");
  EXPECT_EQ(c.take(), "Creating snapshot completed successfully\n");
}

TEST_F(SessionTest, ASessionThatVcenterEndedIsOpenedAgainOnceAndTheCallRepeated) {
  const std::string renewed = "The vCenter session had expired and was opened again\n";
  ManagerBed c(*vcsim_, kUnconnected);
  ASSERT_TRUE(c.manager->connect());
  const vsphere::MoRef task = snapshot_task(*c.manager);
  c.manager->_wait_for_task(task, "Starting VM");
  c.take();

  // Refused at the first call of a read (CreateContainerView), and of a task's state
  // (RetrievePropertiesEx): each time one new log-in and one line.
  struct Step {
    const char* what;
    std::function<void()> run;
    std::string after;
  };
  const std::vector<Step> steps = {
      {"names", [&] { EXPECT_EQ(c.manager->get_all_vms().size(), 2u); }, renewed},
      {"task state", [&] { c.manager->_wait_for_task(task, "Starting VM"); },
       renewed + "Starting VM completed successfully\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_GE(vcsim_->terminate_other_sessions(), 1);
    const int logins = vcsim_->calls("Login");
    step.run();
    EXPECT_EQ(c.take(), step.after);
    EXPECT_EQ(vcsim_->calls("Login"), logins + 1);
  }

  // A call refused again after the new log-in is repeated once only, and fails as before.
  const auto vm = c.manager->get_vm_by_name("app-01");
  ASSERT_TRUE(vm);
  EXPECT_GE(vcsim_->terminate_other_sessions(), 1);
  vcsim_->refuse_next_call("PowerOffVM_Task", "app-01", "ended", "NotAuthenticated");
  vcsim_->refuse_next_call("PowerOffVM_Task", "app-01", "still none", "NotAuthenticated");
  const int logins = vcsim_->calls("Login");
  const int power_offs = vcsim_->calls("PowerOffVM_Task");
  EXPECT_THROW(
      {
        try {
          c.manager->session().soap.call("PowerOffVM_Task", vm->ref);
        } catch (const vsphere::Fault& fault) {
          EXPECT_EQ(fault.what(), std::string("NotAuthenticated: still none"));
          throw;
        }
      },
      vsphere::Fault);
  EXPECT_EQ(c.take(), renewed);
  EXPECT_EQ(vcsim_->calls("Login"), logins + 1);
  EXPECT_EQ(vcsim_->calls("PowerOffVM_Task"), power_offs + 2);

  // The log-out of an ended session is no failure, and opens none.
  EXPECT_GE(vcsim_->terminate_other_sessions(), 1);
  const int logins_at_quit = vcsim_->calls("Login");
  c.manager->disconnect();
  EXPECT_EQ(c.take(), "Disconnected from vCenter\n");
  EXPECT_EQ(vcsim_->calls("Login"), logins_at_quit);
}

// vCenter ends the session during a task wait, at the wait's first call or later from
// another session: the wait goes on in the new session, with a filter of its own, and ends
// with the task's outcome; the yellow line takes the progress line's place.
TEST_F(SessionTest, ASessionEndedDuringATaskWaitEndsWithTheTasksOutcome) {
  const std::string renewed = "The vCenter session had expired and was opened again\n";
  struct Case {
    const char* what;
    bool at_first_call;  // else when the progress reaches 50 %
  };
  for (const Case& k : {Case{"at the first call", true}, Case{"half-way", false}}) {
    SCOPED_TRACE(k.what);
    OnTerminal t(*vcsim_);
    const int logins = vcsim_->calls("Login");
    const int filters = vcsim_->calls("CreateFilter");
    vcsim_->set_task_delay_ms(2000);
    const vsphere::MoRef task = snapshot_task(t.manager);
    bool ended = false;
    if (k.at_first_call) {
      vcsim_->end_session_at("WaitForUpdatesEx");
    } else {
      t.buffer.on_write = [&](const std::string& text) {
        if (!ended && text.find("50%") != std::string::npos) {
          ended = true;
          EXPECT_GE(vcsim_->terminate_other_sessions(), 1);
        }
      };
    }
    t.manager._wait_for_task(task, "Creating snapshot");
    vcsim_->set_task_delay_ms(0);
    t.buffer.on_write = [](const std::string&) {};
    const std::string out = t.buffer.str();
    const auto at = out.find(renewed);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(renewed, at + 1), std::string::npos) << out;
    EXPECT_TRUE(out.substr(0, at).ends_with("%\x1b[K\r\x1b[K")) << out;
    EXPECT_TRUE(out.ends_with("\r\x1b[KCreating snapshot completed successfully\n")) << out;
    // Half-way, the test bed's own session that ended the manager's logged in too.
    EXPECT_EQ(vcsim_->calls("Login"), logins + (k.at_first_call ? 1 : 2));
    EXPECT_EQ(vcsim_->calls("CreateFilter"), filters + 2);
  }
}

// vCenter ends the session between the making of a container view and its read: the view
// is made again in the new session and the read gives every object once.
TEST_F(SessionTest, AReadWhoseViewWentWithTheSessionMakesItAgain) {
  const std::string renewed = "The vCenter session had expired and was opened again\n";
  ManagerBed c(*vcsim_, kUnconnected);
  ASSERT_TRUE(c.manager->connect());
  c.take();
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"VM table",
       [&] {
         const auto vms = c.manager->list_vms_with_ips();
         ASSERT_EQ(vms.size(), 2u);
         EXPECT_EQ(vms[0].name, "app-01");
         EXPECT_EQ(vms[1].name, "app-02");
       }},
      {"names", [&] { EXPECT_EQ(c.manager->get_all_hosts(), std::vector<std::string>{"esx-01"}); }},
      {"snapshot report",
       [&] {
         const auto vms = vcenter::read_vm_snapshots(c.manager->session(), std::nullopt);
         const auto app02 = std::find_if(vms.begin(), vms.end(),
                                         [](const auto& vm) { return vm.name == "app-02"; });
         ASSERT_NE(app02, vms.end());
         EXPECT_EQ(std::count_if(vms.begin(), vms.end(),
                                 [](const auto& vm) { return vm.name == "app-02"; }),
                   1);
         ASSERT_EQ(app02->snapshots.size(), 1u);
         EXPECT_EQ(app02->snapshots[0].info.name, "before");
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int logins = vcsim_->calls("Login");
    const int views = vcsim_->calls("CreateContainerView");
    const int destroyed = vcsim_->calls("DestroyView");
    vcsim_->end_session_at("RetrievePropertiesEx");
    step.run();
    EXPECT_EQ(c.take(), renewed);
    EXPECT_EQ(vcsim_->calls("Login"), logins + 1);
    EXPECT_EQ(vcsim_->calls("CreateContainerView"), views + 2);
    EXPECT_EQ(vcsim_->calls("DestroyView"), destroyed + 1);  // the ended session's went with it
  }
}

TEST(EndpointUrl, PortInTheAddressWinsAndIpv6IsBracketed) {
  struct Case {
    std::string host;
    int port;
    std::string url;
  };
  for (const Case& c : std::vector<Case>{
           {"vc.example.lan", 443, "https://vc.example.lan:443/sdk"},
           {"vc.example.lan:8443", 443, "https://vc.example.lan:8443/sdk"},
           {"192.168.1.10", 9443, "https://192.168.1.10:9443/sdk"},
           {"::1", 443, "https://[::1]:443/sdk"},
           {"[::1]", 8443, "https://[::1]:8443/sdk"},
           {"[fd00::5]:8443", 443, "https://[fd00::5]:8443/sdk"},
       }) {
    EXPECT_EQ(vcenter::endpoint_url(c.host, c.port), c.url) << c.host;
  }
}

TEST(EndpointUrl, RefusesAddressesThatWouldChangeTheUrl) {
  for (const std::string host :
       {"", "vc:", "vc:0", "vc:65536", "vc:44x", "[::1", "[::1]x", "[::1]:", "evil.example/x",
        "user@vc", "vc?x", "vc#x", "vc example", "[::1]:99999"}) {
    EXPECT_THROW(vcenter::endpoint_url(host, 443), base::Failure) << host;
  }
}

}  // namespace
