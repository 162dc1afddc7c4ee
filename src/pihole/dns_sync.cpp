#include "pihole/dns_sync.h"

#include "pihole/pihole_client.h"
#include "pihole/reconcile.h"

namespace pihole {

vcenter::Results sync_dns_records(terminal::Console& console, const std::string& address,
                                  const std::string& password,
                                  const std::vector<vcenter::VmInfo>& vms,
                                  net::TrustOptions trust) {
  console.styled("<blue>Adding DNS entries for running VMs to Pi-hole at {}...</blue>", address);
  PiholeClient client(address, std::move(trust));
  client.login(password);

  // On a failure from here on, the client's destructor closes the session quietly: the
  // step's own failure is what the user must see.
  Reconciliation outcome = reconcile(client.read_config(), vms);
  for (const auto& line : outcome.lines) console.plain(line);
  client.write_config(outcome.document);

  vcenter::Results results;
  for (const auto& name : outcome.vms_with_ipv4) results.set(name, true);
  try {
    client.logout();
  } catch (const terminal::Failure& failure) {
    // The records are written; an open session only holds one of Pi-hole's seats until it expires.
    console.styled("<yellow>Pi-hole session not closed: {}</yellow>", failure.what());
  }
  return results;
}

}  // namespace pihole
