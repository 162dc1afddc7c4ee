#include "app/operation_table.h"

#include "workflows/dns_workflow.h"
#include "workflows/snapshot_cleanup.h"
#include "workflows/snapshot_workflows.h"
#include "workflows/vm_host_workflows.h"
#include "workflows/vm_table.h"

namespace app {

namespace {

// Adapts a workflow over (manager, dialogs) to the table's signature.
template <void (*F)(vcenter::VCenterSnapshotManager&, terminal::Dialogs&)>
void with_manager(OperationContext& c) {
  F(c.manager, c.dialogs);
}

// The age limit is the default until the command line gives one.
void snapshot_report(OperationContext& c) {
  workflows::snapshot_report_interactive(c.manager, c.dialogs);
}

void add_dns(OperationContext& c) {
  workflows::add_dns_to_pihole_interactive(c.manager, c.vault, c.dialogs);
}

constexpr Operation table[] = {
    {"create", "Create Snapshot", with_manager<workflows::create_snapshot_interactive>},
    {"restore", "Restore Snapshot", with_manager<workflows::restore_snapshot_interactive>},
    {"list", "List Snapshots", with_manager<workflows::list_snapshots_interactive>},
    {"delete", "Delete Snapshot", with_manager<workflows::delete_snapshot_interactive>},
    {"delete_all", "Delete All Snapshots",
     with_manager<workflows::delete_all_snapshots_interactive>},
    {"snapshot_report", "Snapshot Report", snapshot_report},
    {"list_vms_ips", "List VMs with IPs", with_manager<workflows::list_vms_with_ips_interactive>},
    {"vm_start", "Start VM", with_manager<workflows::start_vm_interactive>},
    {"vm_stop", "Stop VM", with_manager<workflows::stop_vm_interactive>},
    {"vm_destroy", "Delete VM", with_manager<workflows::delete_vm_interactive>},
    {"vm_poweroff", "Power Off VM", with_manager<workflows::power_off_vm_interactive>},
    {"host_shutdown", "Shutdown ESXi Host", with_manager<workflows::shutdown_host_interactive>},
    {"host_restart", "Restart ESXi Host", with_manager<workflows::restart_host_interactive>},
    {"pihole_add", "Add VM DNS to Pi-hole", add_dns},
    {"quit", "Quit", nullptr},
};

}  // namespace

std::span<const Operation> operation_table() { return table; }

const Operation* find_operation(std::string_view key) {
  for (const Operation& op : table) {
    if (op.key == key) return &op;
  }
  return nullptr;
}

}  // namespace app
