// The DNS sync approved on the command line: what the user sees and what Pi-hole holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_bed.h"

namespace {

// Running VMs: one whose Pi-hole address is stale, one whose address another name holds,
// one listed by its IPv6 address but recorded by its IPv4 one, one with IPv6 only, one
// already correct. The powered-off VM's address must not reach Pi-hole.
const nlohmann::json kDnsInventory = nlohmann::json::parse(R"json({
  "username": "administrator@vsphere.local", "password": "Dns-Pa55",
  "hosts": [{"name": "esx-01.lab.local"}],
  "vms": [
    {"name": "Web-01", "power_state": "poweredOn", "ip": "10.1.0.11"},
    {"name": "db-01", "power_state": "poweredOn", "ip": "10.1.0.21"},
    {"name": "lab-v6", "power_state": "poweredOn", "nets": [["fe80::7", "10.1.0.17"]]},
    {"name": "v6-only", "power_state": "poweredOn", "nets": [["2001:db8::9"]]},
    {"name": "mail-01", "power_state": "poweredOn", "ip": "10.1.0.41"},
    {"name": "backup-01", "power_state": "poweredOff", "ip": "10.1.0.31"},
    {"name": "idle-01", "power_state": "poweredOn"}
  ]
})json");

TEST(Operations, PiholeSyncApprovedOnTheCommandLine) {
  e2e::Bed bed(kDnsInventory);
  nlohmann::json before = bed.pihole.config();
  before["config"]["dns"]["hosts"] = {"192.168.10.2 nas.lab.internal", "10.1.0.99 web-01.home.arpa",
                                      "10.1.0.21 old-db.home.arpa", "10.1.0.41 mail-01.home.arpa"};
  before["config"]["dns"]["cnameRecords"] = {"web-01,web-01.home.arpa", "files,nas.lab.internal"};
  bed.pihole.set_config(before);

  auto session = bed.run({"--action", "pihole_add", "--confirm", "--once", "--print-command"});
  tmux::Session& s = *session;
  EXPECT_EQ(s.wait_exit(), 0);
  const std::string screen = s.screen();

  const std::vector<std::string> expected = {
      "Connected to Vault",
      "Connected to vCenter: " + bed.vcsim.host(),
      "=== vCenter Snapshot Manager ===",
      "================================",
      "=== Add VM DNS to Pi-hole ===",
      "Found 5 running VM(s) with IP addresses:",
      "  1. Web-01 -> 10.1.0.11",
      "  2. db-01 -> 10.1.0.21",
      "  3. lab-v6 -> fe80::7",
      "  4. v6-only -> 2001:db8::9",
      "  5. mail-01 -> 10.1.0.41",
      "Adding DNS entries for running VMs to Pi-hole at " + bed.pihole.host() + "...",
      "UPDATE: web-01.home.arpa 10.1.0.99 -> 10.1.0.11",
      "UPDATE IP OWNER: old-db.home.arpa -> db-01.home.arpa",
      "ADD: lab-v6.home.arpa 10.1.0.17",
      "OK: mail-01.home.arpa already correct",
      "SKIP (exists): web-01,web-01.home.arpa",
      "ADD: db-01,db-01.home.arpa",
      "ADD: lab-v6,lab-v6.home.arpa",
      "ADD: mail-01,mail-01.home.arpa",
      "=== Operation Results ===",
      "  Web-01: ✓ SUCCESS",
      "  db-01: ✓ SUCCESS",
      "  lab-v6: ✓ SUCCESS",
      "  mail-01: ✓ SUCCESS",
      "Total: 4 succeeded, 0 failed",
      "(the replay command)",
      "========================",
      "Disconnected from vCenter",
  };
  std::vector<std::string> shown = e2e::shown_lines(screen);
  // The replay command starts with the program's own invocation; only its end is ours.
  const std::string replay_end = " --action=pihole_add --confirm";
  if (shown.size() == expected.size()) {
    std::string& replay = shown[expected.size() - 3];
    if (replay.ends_with(replay_end) && replay.size() > replay_end.size()) {
      replay = "(the replay command)";
    }
  }
  EXPECT_EQ(shown, expected) << screen;
  EXPECT_TRUE(bed.shows_no_secret(screen));

  // Only the two lists changed; the host list keeps its order, the aliases come sorted.
  nlohmann::json after = before;
  after["config"]["dns"]["hosts"] = {"192.168.10.2 nas.lab.internal", "10.1.0.11 web-01.home.arpa",
                                     "10.1.0.41 mail-01.home.arpa", "10.1.0.21 db-01.home.arpa",
                                     "10.1.0.17 lab-v6.home.arpa"};
  after["config"]["dns"]["cnameRecords"] = {"db-01,db-01.home.arpa", "files,nas.lab.internal",
                                            "lab-v6,lab-v6.home.arpa", "mail-01,mail-01.home.arpa",
                                            "web-01,web-01.home.arpa"};
  EXPECT_EQ(bed.pihole.config(), after);

  // One session: the lists read, read again right before the write and read back after it.
  std::vector<std::string> exchanges;
  for (const auto& request : bed.pihole.requests()) {
    exchanges.push_back(request["method"].get<std::string>() + " " +
                        request["path"].get<std::string>());
  }
  EXPECT_EQ(exchanges,
            (std::vector<std::string>{"POST /api/auth", "GET /api/config", "GET /api/config",
                                      "PATCH /api/config", "GET /api/config", "DELETE /api/auth"}));
  EXPECT_EQ(bed.pihole.open_sessions(), 0);
}

}  // namespace
