#include "workflows/vm_table.h"

#include "base/text.h"

namespace workflows {

std::array<std::string, 4> vm_table_row(const vcenter::VmInfo& vm) {
  const auto addresses = vm.ip_addresses.empty() ? std::string("N/A") : base::join(vm.ip_addresses);
  return {base::pad_right(vm.name, 20), base::pad_right(vm.power_state, 15),
          base::pad_right(addresses, 20), base::utf8_prefix(vm.guest_os, 20)};
}

void list_vms_with_ips_interactive(vcenter::VCenterSnapshotManager& snapshot_manager,
                                   terminal::Dialogs& /*dialogs*/) {
  auto& console = snapshot_manager.console();
  console.styled("<blue>=== List VMs with IPs ===</blue>");
  const auto vms = snapshot_manager.list_vms_with_ips();
  if (vms.empty()) {
    console.styled("<yellow>No VMs found or error retrieving VM information</yellow>");
    return;
  }
  console.styled("<yellow>VMs with IP addresses:</yellow>");
  // Fixed header, not computed from the row widths.
  console.styled(
      "  <blue>VM Name</blue>            <blue>Power State</blue>    <blue>IP Addresses</blue>"
      "              <blue>Guest OS</blue>");
  console.styled("  <blue>==========================================================</blue>");
  terminal::Console::Batch batch(console);
  for (const auto& vm : vms) {
    const auto row = vm_table_row(vm);
    console.styled_values(kVmTableRow, {row.begin(), row.end()});
  }
}

}  // namespace workflows
