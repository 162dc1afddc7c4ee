#pragma once
// The DNS synchronisation of the menu, around the Pi-hole sync.
#include <string>

#include "vault/vault_client.h"
#include "vcenter/snapshot_manager.h"
#include "workflows/answers.h"
#include "workflows/pass_result.h"

namespace workflows {

// The menu's "Add VM DNS to Pi-hole": password from Vault (asked for when empty), the
// running VMs with an address, approval (or --confirm), the sync and its summary. The
// approval is written into `replay_command` whatever the answer was.
PassResult add_dns_to_pihole_interactive(vcenter::VCenterSnapshotManager& manager,
                                         vault::VaultClient& vault_client, const Asker& asker,
                                         std::string& replay_command);

}  // namespace workflows
