// VM power and host shutdown through the menu and the real dialogs, then the VM table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_bed.h"
#include "support/patterns.h"

namespace {

// Two VMs are powered off, the VM table is printed and one of two hosts is shut down, all in one
// run of the tool. The order matters: the table comes after the power-off and must show the new
// states. One VM and one host are left alone, so an operation that reached too far would show. The
// screen is checked after quit, then the simulator's own record of the states.
const nlohmann::json kVmHostInventory = nlohmann::json::parse(R"json({
  "username": "administrator@vsphere.local", "password": "Vm-Host-Pa55",
  "hosts": [{"name": "esx-01.lab.local"}, {"name": "esx-02.lab.local"}],
  "vms": [
    {"name": "web-01", "power_state": "poweredOn", "host": "esx-01.lab.local",
     "ip": "10.1.0.11", "tools_status": "toolsOk", "guest_full_name": "Ubuntu Linux (64-bit)"},
    {"name": "web-02", "power_state": "poweredOn", "host": "esx-02.lab.local",
     "nets": [["10.1.0.12", "fe80::12"]], "guest_full_name": "Debian GNU/Linux 12 (64-bit)"},
    {"name": "db-01", "power_state": "poweredOn", "host": "esx-02.lab.local",
     "ip": "10.1.0.21", "guest_full_name": "Rocky Linux (64-bit)"}
  ]
})json");

TEST(Operations, TwoVmsPoweredOffShowInTheTableAndAHostShutsDown) {
  e2e::Bed bed(kVmHostInventory);
  auto session = bed.run({});
  tmux::Session& s = *session;

  e2e::choose_operation(s, "vm_poweroff");
  s.wait_for("Choose VM(s) to manage:");
  // The first list gives the entries as the picker shows them, sorted by name, which differs from
  // the inventory's order; the second gives those to tick.
  e2e::tick_and_confirm(s, {"db-01", "web-01", "web-02"}, {"web-01", "web-02"});
  e2e::wait_for_words(s, "Power off 2 VM(s)?");
  s.wait_for("Yes, power off now");
  s.key("Enter");

  // The wait that follows looks for the guest system of db-01, since that is the last row and its
  // 20 characters just fit the column. The name for web-01 has 21 and would lose its closing
  // bracket, so waiting for it in full would not work.
  e2e::choose_operation(s, "list_vms_ips");
  // The table is printed and the menu is back: the menu seen before the table is gone.
  s.wait_for_output("Rocky Linux (64-bit)");

  e2e::choose_operation(s, "host_shutdown");
  s.wait_for("Choose host(s) to manage:");
  // Only the second host is ticked; the first must still be powered on at the end.
  e2e::tick_and_confirm(s, {"esx-01.lab.local", "esx-02.lab.local"}, {"esx-02.lab.local"});
  e2e::wait_for_words(s, "Shutdown 1 host(s)?");
  s.key("Enter");

  e2e::choose_operation(s, "quit");
  EXPECT_EQ(s.wait_exit(), 0);
  const std::string screen = s.screen();

  EXPECT_TRUE(e2e::shows_block(
      screen,
      {"Selected operation: vm_poweroff", "=== Power Off VM (Force) ===",
       "Selected VMs: web-01, web-02", "Powering off 2 VM(s)...", "Powering off VM: web-01",
       "Powering off VM completed successfully", "VM 'web-01' powered off successfully",
       "Powering off VM: web-02", "Powering off VM completed successfully",
       "VM 'web-02' powered off successfully", "=== Operation Results ===", "  web-01: ✓ SUCCESS",
       "  web-02: ✓ SUCCESS", "Total: 2 succeeded, 0 failed", "========================"}));
  // Rows in inventory order; the guest system is cut after 20 characters (a blank at the
  // cut does not show, as the screen drops trailing blanks).
  EXPECT_TRUE(e2e::shows_block(
      screen,
      {"Selected operation: list_vms_ips", "=== List VMs with IPs ===", "VMs with IP addresses:",
       "  VM Name            Power State    IP Addresses              Guest OS",
       "  ==========================================================",
       "  web-01                poweredOff       10.1.0.11             Ubuntu Linux (64-bit",
       "  web-02                poweredOff       10.1.0.12, fe80::12   Debian GNU/Linux 12",
       "  db-01                 poweredOn        10.1.0.21             Rocky Linux (64-bit)",
       "========================"}));

  // A pattern instead of a block of fixed lines, because the text after 'HOST1 : ' is not fixed;
  // it only has to start with a visible character. The dots in the host name are escaped so that
  // they match nothing but dots. The match runs on into the quit lines, so no other output may
  // come between the shutdown and the exit.
  EXPECT_TRUE(testbed::contains_match(screen,
                                      "Selected operation: host_shutdown\n"
                                      "=== Shutdown ESXi Host ===\n"
                                      "Selected hosts: esx-02\\.lab\\.local\n"
                                      "HOST : esx-02\\.lab\\.local\n"
                                      "HOST1 : \\S.*\n"
                                      "Shutting down host completed successfully\n"
                                      "Host 'esx-02\\.lab\\.local' shutdown successfully\n"
                                      "========================\n"
                                      "Selected operation: quit\n"
                                      "Disconnected from vCenter\n"))
      << screen;
  EXPECT_TRUE(bed.shows_no_secret(screen));

  const nlohmann::json dump = bed.vcsim.inventory();
  // Name and state are collected as pairs in the simulator's order. Comparing whole vectors then
  // catches a missing, extra or reordered entry as well as a wrong state.
  std::vector<std::pair<std::string, std::string>> vms, hosts;
  for (const auto& vm : dump["vms"]) vms.emplace_back(vm["name"], vm["power_state"]);
  // A host keeps its state under 'state', a VM under 'power_state'.
  for (const auto& host : dump["hosts"]) hosts.emplace_back(host["name"], host["state"]);
  EXPECT_EQ(vms, (std::vector<std::pair<std::string, std::string>>{
                     {"web-01", "poweredOff"}, {"web-02", "poweredOff"}, {"db-01", "poweredOn"}}));
  EXPECT_EQ(hosts, (std::vector<std::pair<std::string, std::string>>{
                       {"esx-01.lab.local", "poweredOn"}, {"esx-02.lab.local", "shutdown"}}));
}

}  // namespace
