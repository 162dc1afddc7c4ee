#include "pihole/dns_sync.h"

#include "pihole/pihole_client.h"
#include "pihole/reconcile.h"

namespace pihole {

namespace {

void announce(terminal::Console& console, const std::string& address) {
  console.styled("<blue>Adding DNS entries for running VMs to Pi-hole at {}...</blue>", address);
}

vcenter::Results sync_with(PiholeClient& client, terminal::Console& console,
                           const std::string& password, const std::vector<vcenter::VmInfo>& vms) {
  client.login(password);

  // On a failure from here on, the client's destructor closes the session quietly: the
  // step's own failure is what the user must see.
  const DecisionSink sink{[&](const std::string& line) { console.plain(line); },
                          [&](const std::string& vm, const std::string& reason) {
                            console.styled("<yellow>Skipping VM '{}': {}</yellow>", vm, reason);
                          }};
  Reconciliation outcome = reconcile(client.read_config(), vms, sink);
  client.write_dns_lists(outcome.hosts, outcome.aliases);

  try {
    client.logout();
  } catch (const base::Failure& failure) {
    // The records are written; an open session only holds one of Pi-hole's seats until it expires.
    console.styled("<yellow>Pi-hole session not closed: {}</yellow>", failure.what());
  }
  return std::move(outcome.outcome);
}

}  // namespace

vcenter::Results sync_dns_records(terminal::Console& console, const std::string& address,
                                  const std::string& password,
                                  const std::vector<vcenter::VmInfo>& vms,
                                  const net::TrustOptions& trust) {
  announce(console, address);
  net::HttpClient http(trust, peer_options());
  PiholeClient client(address, http);
  return sync_with(client, console, password, vms);
}

vcenter::Results sync_dns_records(terminal::Console& console, const std::string& address,
                                  const std::string& password,
                                  const std::vector<vcenter::VmInfo>& vms,
                                  net::Transport& transport) {
  announce(console, address);
  PiholeClient client(address, transport);
  return sync_with(client, console, password, vms);
}

}  // namespace pihole
