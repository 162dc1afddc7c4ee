// The manager's DNS sync lives with the Pi-hole code: it uses no vCenter state but the console.
// The one place where the Pi-hole layer meets the manager: it hands the sync plain records.
#include "pihole/dns_sync.h"
#include "vcenter/snapshot_manager.h"

namespace vcenter {

Results VCenterSnapshotManager::add_dns_entries_to_pihole(const std::string& pihole_ip,
                                                          const std::string& pihole_password,
                                                          const std::vector<VmInfo>& vms_with_ips) {
  std::vector<pihole::VmAddresses> vms;
  vms.reserve(vms_with_ips.size());
  for (const VmInfo& vm : vms_with_ips) vms.push_back({vm.name, vm.ip_addresses});
  return pihole::sync_dns_records(console(), pihole_ip, pihole_password, vms,
                                  net::trust_from_environment(), settings_.dry_run);
}

}  // namespace vcenter
