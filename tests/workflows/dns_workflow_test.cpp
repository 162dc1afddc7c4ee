/*
 * Runs the workflow that copies the addresses of running VMs into Pi-hole, against a simulated
 * vCenter, a scripted Vault and a fake Pi-hole. A run prints its heading, reads the password from
 * Vault, lists the VMs that qualify, asks for approval, asks for a password if Vault's is empty,
 * and then writes the records. The tests stop this chain at different points and check that the
 * later stages saw no traffic. Bed joins the parts, and its command string and answers carry over
 * from one run to the next.
 */
#include "workflows/dns_workflow.h"

#include <gtest/gtest.h>

#include <memory>

#include "pihole/pihole_error.h"
#include "support/fake_transport.h"
#include "support/kv2_answer.h"
#include "support/manager_bed.h"
#include "vault/secrets.h"

namespace {

using Json = nlohmann::json;
using Strings = std::vector<std::string>;

// Used both as the fake Pi-hole's password and in Bed's default Vault secret, so login succeeds
// unless a test replaces the secret.
const std::string kPiholePassword = "pihole-pass";
const std::string kToken = "test-root-token";

// Just web and v6 qualify: off has an address but is powered off, and noip is powered on without
// an address. This is where the "2 running VM(s)" in the listing comes from.
Json running_and_stopped_vms() {
  return Json::array({
      {{"name", "web"},
       {"power_state", "poweredOn"},
       {"ip", "10.0.0.5"},
       {"nets", Json::array({Json::array({"10.0.0.5", "fe80::1"})})}},
      {{"name", "off"}, {"power_state", "poweredOff"}, {"ip", "10.0.0.7"}},
      {{"name", "noip"}, {"power_state", "poweredOn"}},
      // No main address: every adapter's addresses, an IPv6 one first.
      {{"name", "v6"},
       {"power_state", "poweredOn"},
       {"nets", Json::array({Json::array({"fe80::9", "10.0.0.9"})})}},
  });
}

// A manager on a simulator with `vms`, a scripted Vault that holds `pihole_secret` (none:
// null) for each of `runs` runs, and the fake Pi-hole, which takes the writes.
struct Bed : testbed::ManagerBed {
  // Members are built in the order they are declared, so pihole must stay above env, which reads
  // its host, and vault above vault_client, which is given it.
  explicit Bed(const Json& vms, const Json& pihole_secret = {{"password", kPiholePassword}},
               int runs = 1)
      : ManagerBed(testbed::inventory(vms), {.colour = false}), env{{"PIHOLE_IP", pihole.host()}} {
    // One scripted answer per run, because a run reads the secret once. A test that calls run()
    // twice has to pass 2 here.
    for (int i = 0; i < runs; ++i) {
      // A null secret becomes a 404 with an empty error list, which the workflow reports as a
      // VaultError.
      if (pihole_secret.is_null()) {
        vault.answer(404, R"({"errors":[]})");
      } else {
        vault.answer(200, testbed::kv2_answer(pihole_secret));
      }
    }
  }

  // Builds a new Asker for each run, but dialogs, answers and command belong to the bed, so what
  // one run appends to command is still there for the next.
  void run() {
    workflows::add_dns_to_pihole_interactive(
        *manager, vault_client, workflows::Asker(dialogs, answers, true, nullptr), command);
  }

  // Setting approve_dns before run() answers the approval question in advance, so no dialog opens
  // for it.
  workflows::Answers answers;
  std::string command = "vcsm";

  testbed::FakeTransport vault;
  testbed::FakePihole pihole{kPiholePassword};
  testbed::ScopedEnv env;
  vault::VaultClient vault_client{"https://127.0.0.1:8200", kToken, std::nullopt, vault};
};

// The listing shows the first address found, so v6 appears with fe80::9, although the record
// written for it later uses its IPv4 address 10.0.0.9.
const Strings kListing{"=== Add VM DNS to Pi-hole ===", "Found 2 running VM(s) with IP addresses:",
                       "  1. web -> 10.0.0.5", "  2. v6 -> fe80::9"};

// Takes head by value, so the shared kListing is copied and stays unchanged for the other tests.
Strings with(Strings head, const Strings& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The full path with a password from Vault: an A record and a short-name alias for each VM, then
// the summary. All address records are written before the first alias.
TEST(DnsWorkflow, ApprovedSyncWritesTheRunningVmsAndSummarises) {
  Bed bed(running_and_stopped_vms());
  bed.dialogs.expect_radio("yes");
  bed.run();

  EXPECT_EQ(bed.out.lines(),
            with(kListing,
                 {"Adding DNS entries for running VMs to Pi-hole at " + bed.pihole.host() + "...",
                  "ADD: web.home.arpa 10.0.0.5", "ADD: v6.home.arpa 10.0.0.9",
                  "ADD: web,web.home.arpa", "ADD: v6,v6.home.arpa", "=== Operation Results ===",
                  "  web: \u2713 SUCCESS", "  v6: \u2713 SUCCESS", "Total: 2 succeeded, 0 failed"}))
      << bed.out.text();
  ASSERT_EQ(bed.dialogs.calls().size(), 1u);  // no password dialog: Vault had one
  const DialogCall& confirm = bed.dialogs.calls()[0];
  EXPECT_EQ(confirm.title, "Confirm DNS Addition");
  EXPECT_EQ(confirm.text, "Add DNS entries for all running VMs to Pi-hole?");
  EXPECT_EQ(confirm.choices, (std::vector<terminal::Choice>{{"yes", "Yes, add all DNS entries"},
                                                            {"no", "No, cancel"}}));
  EXPECT_EQ(confirm.typing, terminal::Typing::jumps);
  // The approval given in the dialog is added to the command as the option that would give the
  // same answer without asking.
  EXPECT_EQ(bed.command, "vcsm --confirm");
  EXPECT_EQ(bed.vault.lines(), Strings{"GET /v1/secret/data/pihole"});
  const Strings hosts = bed.pihole.config()["config"]["dns"]["hosts"];
  // Compares just the last two entries, since new records are appended after whatever the fake's
  // configuration already holds.
  EXPECT_EQ(Strings(hosts.end() - 2, hosts.end()),
            (Strings{"10.0.0.5 web.home.arpa", "10.0.0.9 v6.home.arpa"}));
}

// With approval preset, both runs finish without a dialog and each adds its own --confirm. The
// twelve requests are six per run, so the second run logs in and writes again instead of reusing
// the first session.
TEST(DnsWorkflow, ConfirmOptionApprovesEveryRunWithoutDialog) {
  Bed bed(running_and_stopped_vms(), {{"password", kPiholePassword}}, 2);
  bed.answers.approve_dns = true;
  bed.run();
  bed.run();
  EXPECT_TRUE(bed.dialogs.calls().empty());
  EXPECT_EQ(bed.command, "vcsm --confirm --confirm");
  EXPECT_EQ(bed.out.lines().back(), "Total: 2 succeeded, 0 failed");
  EXPECT_EQ(bed.pihole.requests().size(), 12u);  // two full sessions
}

// The option is recorded once the question has been put, whatever the answer, so --confirm appears
// here too although no request reached Pi-hole.
TEST(DnsWorkflow, DeclinedOrCancelledApprovalSendsNothingButIsRecorded) {
  for (std::optional<std::string> answer :
       {std::optional<std::string>("no"), std::optional<std::string>()}) {
    Bed bed(running_and_stopped_vms());
    bed.dialogs.expect_radio(answer);
    bed.run();
    EXPECT_EQ(bed.out.lines(), with(kListing, {"DNS entry addition cancelled"}));
    EXPECT_EQ(bed.command, "vcsm --confirm");
    EXPECT_TRUE(bed.pihole.requests().empty());
  }
}

// A blank answer and a cancelled dialog are treated alike: both lead to a login with an empty
// password, which this fake refuses.
TEST(DnsWorkflow, EmptyVaultPasswordIsAskedForAndAnyAnswerIsUsed) {
  struct Case {
    std::optional<std::string> typed;
    bool accepted;  // by the fake Pi-hole, whose password is kPiholePassword
  };
  for (const Case& c : {Case{kPiholePassword, true}, Case{"", false}, Case{std::nullopt, false}}) {
    // The secret exists but its password is empty. That leads to the dialog, whereas a missing
    // secret ends the run with an error.
    Bed bed(running_and_stopped_vms(), {{"password", ""}});
    bed.answers.approve_dns = true;
    bed.dialogs.expect_text(c.typed);
    if (c.accepted) {
      bed.run();
      EXPECT_EQ(bed.out.lines().back(), "Total: 2 succeeded, 0 failed");
    } else {
      EXPECT_THROW(bed.run(), pihole::PiholeError);
      // The refused login is the single request sent, so no record is written after it. The
      // request keeps its body as a string, which has to be parsed before it can be compared.
      const Json login = bed.pihole.requests()[0];
      EXPECT_EQ(Json::parse(login["body"].get<std::string>()), (Json{{"password", ""}}));
      EXPECT_EQ(bed.pihole.requests().size(), 1u);
    }
    const DialogCall& ask = bed.dialogs.calls().at(0);
    EXPECT_EQ(ask.kind, DialogKind::text);
    EXPECT_EQ(ask.title, "Pi-hole Password (Optional)");
    EXPECT_EQ(ask.text, "Enter Pi-hole admin password (leave blank if not required):");
    EXPECT_TRUE(ask.masked);
    EXPECT_EQ(ask.default_text, std::nullopt);
  }
}

// Two different lines for two cases: VMs exist but none is both running and addressed, or there
// are no VMs at all. Both end before the approval question, so nothing is added to the command.
TEST(DnsWorkflow, NothingToSyncEndsBeforeAnyQuestion) {
  struct Case {
    Json vms;
    const char* line;
  };
  // One VM for each reason to be left out: powered off despite having an address, and running
  // without one.
  const Json not_running =
      Json::array({{{"name", "off"}, {"power_state", "poweredOff"}, {"ip", "10.0.0.7"}},
                   {{"name", "noip"}, {"power_state", "poweredOn"}}});
  for (const Case& c : {Case{not_running, "No running VMs with IP addresses found"},
                        Case{Json::array(), "No VMs found or error retrieving VM information"}}) {
    Bed bed(c.vms);
    bed.run();
    EXPECT_EQ(bed.out.lines(), (Strings{"=== Add VM DNS to Pi-hole ===", c.line}));
    EXPECT_EQ(bed.command, "vcsm");
    EXPECT_TRUE(bed.dialogs.calls().empty());
    EXPECT_TRUE(bed.pihole.requests().empty());
  }
}

// The nullptr becomes a JSON null, so Bed scripts a 404. Vault is read right after the heading,
// which is why the heading is the one line printed.
TEST(DnsWorkflow, MissingVaultSecretFailsBeforeListingOrAsking) {
  Bed bed(running_and_stopped_vms(), nullptr);
  // Written as try and catch because the message is checked too; FAIL covers the case where
  // nothing is thrown.
  try {
    bed.run();
    FAIL() << "no failure";
  } catch (const vault::VaultError& e) {
    EXPECT_STREQ(e.what(), "No secret at 'secret/pihole' in Vault");
  }
  EXPECT_EQ(bed.out.lines(), Strings{"=== Add VM DNS to Pi-hole ==="});
  EXPECT_TRUE(bed.dialogs.calls().empty());
  EXPECT_TRUE(bed.pihole.requests().empty());
}

}  // namespace
