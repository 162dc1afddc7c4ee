/*
 * Holds the fixed table that ties each menu key to its label, its workflow and the command-line
 * answers it takes. Small adapters give workflows with different parameters the one signature that
 * the table stores, and the two functions at the end give read-only access to the rows.
 */
#include "app/operation_table.h"

#include "workflows/dns_workflow.h"
#include "workflows/snapshot_workflows.h"
#include "workflows/vm_host_workflows.h"
#include "workflows/vm_table.h"

namespace app {

namespace {

// Adapts a workflow over (manager, asker) to the table's signature.
template <workflows::PassResult (*F)(vcenter::VCenterSnapshotManager&, const workflows::Asker&)>
workflows::PassResult with_manager(OperationContext& c) {
  // F is a template argument, so each workflow gets a plain function of its own whose address fits
  // a constexpr table.
  return F(c.manager, c.asker);
}

// Has its own adapter because this workflow also needs the Vault client and the replay command,
// which it receives by reference.
workflows::PassResult add_dns(OperationContext& c) {
  return workflows::add_dns_to_pihole_interactive(c.manager, c.vault, c.asker, c.replay_command);
}

// The option check refuses a given answer whose bit is not in the row's mask. For "delete" the
// mask is 1 | 4 | 16 = 21, so --host, with bit 2, is refused because 21 & 2 is 0.
constexpr unsigned kVmsOnly = kTakesVms;
constexpr unsigned kVmsAndSnapshot = kTakesVms | kTakesSnapshot;

// clang-format off
constexpr Operation table[] = {
    {"create", "Create Snapshot", with_manager<workflows::create_snapshot_interactive>,
     kTakesVms | kTakesCreate},
    {"restore", "Restore Snapshot", with_manager<workflows::restore_snapshot_interactive>,
     kVmsAndSnapshot},
    {"list", "List Snapshots", with_manager<workflows::list_snapshots_interactive>, kVmsOnly},
    {"delete", "Delete Snapshot", with_manager<workflows::delete_snapshot_interactive>,
     kVmsAndSnapshot | kTakesChildren},
    {"delete_all", "Delete All Snapshots",
     with_manager<workflows::delete_all_snapshots_interactive>, kVmsOnly},
    {"list_vms_ips", "List VMs with IPs", with_manager<workflows::list_vms_with_ips_interactive>,
     kVmsOnly},
    {"vm_start", "Start VM", with_manager<workflows::start_vm_interactive>, kVmsOnly},
    {"vm_stop", "Stop VM", with_manager<workflows::stop_vm_interactive>, kVmsOnly},
    {"vm_destroy", "Delete VM", with_manager<workflows::delete_vm_interactive>, kVmsOnly},
    {"vm_poweroff", "Power Off VM", with_manager<workflows::power_off_vm_interactive>, kVmsOnly},
    {"host_shutdown", "Shutdown ESXi Host", with_manager<workflows::shutdown_host_interactive>,
     kTakesHosts},
    {"host_restart", "Restart ESXi Host", with_manager<workflows::restart_host_interactive>,
     kTakesHosts},
    {"pihole_add", "Add VM DNS to Pi-hole", add_dns},
    {"quit", "Quit", nullptr},
};
// clang-format on

}  // namespace

std::span<const Operation> operation_table() { return table; }

// The pointer refers to the static table and stays valid for the whole program. Null means an
// unknown key, whereas "quit" is found and has a null run, so callers must test the two
// separately.
const Operation* find_operation(std::string_view key) {
  for (const Operation& op : table) {
    if (op.key == key) return &op;
  }
  return nullptr;
}

}  // namespace app
