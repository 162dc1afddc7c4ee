/*
 * Sends DNS entries for running VMs to Pi-hole, with each early return giving an empty PassResult.
 * The address comes from the environment and the password from Vault or a dialog; the VM list is
 * then narrowed, shown and put up for approval. Only the answer "yes" reaches the sync, whose
 * results are both displayed and handed back.
 */
#include "workflows/dns_workflow.h"

#include "pihole/default_address.h"
#include "vault/secrets.h"
#include "workflows/results_summary.h"

namespace workflows {

PassResult add_dns_to_pihole_interactive(vcenter::VCenterSnapshotManager& manager,
                                         vault::VaultClient& vault_client, const Asker& asker,
                                         std::string& replay_command) {
  PassResult pass;
  terminal::Console& console = manager.console();
  console.styled("<blue>=== Add VM DNS to Pi-hole ===</blue>");
  const std::string address = pihole::pihole_address_from_environment();

  std::string password = vault::get_secret(vault_client, "pihole", "password");
  if (password.empty() && asker.can_ask()) {
    // A cancelled dialog goes on like an empty answer: a Pi-hole without a password
    // needs none. Without a terminal it is that empty answer.
    password =
        asker.dialogs()
            .text_input("Pi-hole Password (Optional)",
                        "Enter Pi-hole admin password (leave blank if not required):", std::nullopt,
                        /*masked=*/true)
            .value_or(std::string());
  }

  const auto vms = manager.list_vms_with_ips();
  if (vms.empty()) {
    console.styled("<yellow>No VMs found or error retrieving VM information</yellow>");
    return pass;
  }
  std::vector<vcenter::VmInfo> running_vms;
  // Both conditions matter: the listing below calls front() on the addresses, which needs at least
  // one.
  for (const auto& vm : vms) {
    if (vm.power_state == "poweredOn" && !vm.ip_addresses.empty()) running_vms.push_back(vm);
  }
  if (running_vms.empty()) {
    console.styled("<yellow>No running VMs with IP addresses found</yellow>");
    return pass;
  }

  console.styled("<yellow>Found {} running VM(s) with IP addresses:</yellow>", running_vms.size());
  for (std::size_t i = 0; i < running_vms.size(); ++i) {
    console.styled("  <green>{}</green>. {} -> {}", i + 1, running_vms[i].name,
                   running_vms[i].ip_addresses.front());
  }

  std::optional<std::string> answer;
  const Answers& given = asker.answers();
  // Each of these stands in for the dialog, so a dry run also goes on to the sync call.
  if (given.approve_dns || given.yes || given.dry_run) {
    answer = "yes";
  } else {
    // Without a terminal this throws, so neither the dialog nor the change to replay_command is
    // reached.
    asker.must_ask("the approval of the DNS records", "--confirm");
    answer = asker.dialogs().radio_list(
        "Confirm DNS Addition", "Add DNS entries for all running VMs to Pi-hole?",
        {{"yes", "Yes, add all DNS entries"}, {"no", "No, cancel"}}, terminal::Typing::jumps);
  }
  // The replay command records the approval whatever the answer was.
  replay_command += " --confirm";

  // A cancelled dialog leaves the answer empty, which differs from "yes" and so counts as a
  // refusal.
  if (answer != "yes") {
    console.styled("<yellow>DNS entry addition cancelled</yellow>");
    return pass;
  }
  pass.results = manager.add_dns_entries_to_pihole(address, password, running_vms);
  display_results(console, pass.results);
  return pass;
}

}  // namespace workflows
