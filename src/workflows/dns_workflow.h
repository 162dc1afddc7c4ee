#pragma once
// The DNS synchronisation of the menu, around the Pi-hole sync.
#include "terminal/dialogs.h"
#include "vault/vault_client.h"
#include "vcenter/snapshot_manager.h"

namespace workflows {

// The menu's "Add VM DNS to Pi-hole": password from Vault (asked for when empty), the
// running VMs with an address, approval (or --confirm), the sync and its summary.
void add_dns_to_pihole_interactive(vcenter::VCenterSnapshotManager& manager,
                                   vault::VaultClient& vault_client, terminal::Dialogs& dialogs);

}  // namespace workflows
