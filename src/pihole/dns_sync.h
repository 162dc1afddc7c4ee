#pragma once
// The DNS record sync: log in, read the two DNS lists, reconcile, print the decisions, read
// them again right before the write (and decide again when another writer changed them),
// write, read back, log out. VCenterSnapshotManager::add_dns_entries_to_pihole runs it.
#include <string>
#include <vector>

#include "base/results.h"
#include "net/http_client.h"
#include "pihole/vm_addresses.h"
#include "terminal/console.h"

namespace pihole {

// One entry per VM with an IPv4 address, true once the read after the write shows its
// records (a write that another writer undid is made again, three rounds at most). Every
// failure is thrown after the session, if one was opened, has been closed; nothing is
// written after a failed log-in, read or reconciliation. A dry run reads, reconciles and
// shows its decisions, and writes nothing.
base::Results sync_dns_records(terminal::Console& console, const std::string& address,
                               const std::string& password, const std::vector<VmAddresses>& vms,
                               const net::TrustOptions& trust = net::trust_from_environment(),
                               bool dry_run = false);
// The same over `transport`, which stands for an HttpClient with Pi-hole's peer_options().
base::Results sync_dns_records(terminal::Console& console, const std::string& address,
                               const std::string& password, const std::vector<VmAddresses>& vms,
                               net::Transport& transport, bool dry_run = false);

}  // namespace pihole
