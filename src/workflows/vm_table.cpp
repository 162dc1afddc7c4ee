/*
 * Lists the VMs with their power state, addresses and guest system. The rows are fetched once,
 * narrowed to the --vm patterns if there are some, printed, and then moved into the PassResult for
 * the caller.
 */
#include "workflows/vm_table.h"

#include <algorithm>
#include <unordered_set>

#include "base/text.h"
#include "workflows/pickers.h"

namespace workflows {

// The first three columns are padded so that the next one lines up; the guest OS is last and is
// only cut. A name of 5 characters gets 15 blanks.
std::array<std::string, 4> vm_table_row(const vcenter::VmInfo& vm) {
  const auto addresses = vm.ip_addresses.empty() ? std::string("N/A") : base::join(vm.ip_addresses);
  return {base::pad_right(vm.name, 20), base::pad_right(vm.power_state, 15),
          base::pad_right(addresses, 20), base::utf8_prefix(vm.guest_os, 20)};
}

namespace {

// Only the rows whose name a --vm pattern picks, in the table's order.
void narrow(std::vector<vcenter::VmInfo>& vms, const std::vector<std::string>& patterns) {
  std::vector<std::string> names;
  names.reserve(vms.size());
  for (const auto& vm : vms) names.push_back(vm.name);
  // unique removes only neighbouring duplicates, so the names must be sorted first. The rows
  // themselves are not reordered.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const auto picked = vms_matching(names, patterns);
  const std::unordered_set<std::string> keep(picked.begin(), picked.end());
  // Rows are kept by name, so VMs that share a picked name all stay.
  std::erase_if(vms, [&](const vcenter::VmInfo& vm) { return keep.count(vm.name) == 0; });
}

}  // namespace

PassResult list_vms_with_ips_interactive(vcenter::VCenterSnapshotManager& vcenter,
                                         const Asker& asker) {
  PassResult pass;
  auto& console = vcenter.console();
  console.styled("<blue>=== List VMs with IPs ===</blue>");
  auto vms = vcenter.list_vms_with_ips();
  // Without patterns every row stays; narrowing on an empty pattern list is never tried.
  if (!vms.empty() && !asker.answers().vms.empty()) narrow(vms, asker.answers().vms);
  if (vms.empty()) {
    console.styled("<yellow>No VMs found or error retrieving VM information</yellow>");
    return pass;
  }
  console.styled("<yellow>VMs with IP addresses:</yellow>");
  // Fixed header, not computed from the row widths.
  console.styled(
      "  <blue>VM Name</blue>            <blue>Power State</blue>    <blue>IP Addresses</blue>"
      "              <blue>Guest OS</blue>");
  console.styled("  <blue>==========================================================</blue>");
  // Lives until the function returns, and so spans all the rows.
  terminal::Console::Batch batch(console);
  for (const auto& vm : vms) {
    const auto row = vm_table_row(vm);
    console.styled_values(kVmTableRow, {row.begin(), row.end()});
  }
  // Moved only after the loop has read the rows.
  pass.vm_rows = std::move(vms);
  return pass;
}

}  // namespace workflows
