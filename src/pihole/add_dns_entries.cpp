// The manager's DNS sync lives with the Pi-hole code: it uses no vCenter state but the console.
#include "pihole/dns_sync.h"
#include "vcenter/snapshot_manager.h"

namespace vcenter {

Results VCenterSnapshotManager::add_dns_entries_to_pihole(const std::string& pihole_ip,
                                                          const std::string& pihole_password,
                                                          const std::vector<VmInfo>& vms_with_ips) {
  return pihole::sync_dns_records(console(), pihole_ip, pihole_password, vms_with_ips);
}

}  // namespace vcenter
