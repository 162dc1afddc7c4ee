#pragma once
// The table of all VMs with power state, addresses and guest system.
#include <array>
#include <string>

#include "vcenter/records.h"
#include "vcenter/snapshot_manager.h"
#include "workflows/answers.h"
#include "workflows/pass_result.h"

namespace workflows {

// The row's template; its four values come from vm_table_row.
inline constexpr const char* kVmTableRow =
    "  <cyan>{}</cyan>  <green>{}</green>  <yellow>{}</yellow>  <blue>{}</blue>";

// Name padded to 20 characters, power state to 15, addresses (", "-joined, or "N/A")
// to 20, guest OS cut to 20. Longer values are kept whole, the guest OS apart.
std::array<std::string, 4> vm_table_row(const vcenter::VmInfo& vm);

// The table of every VM, or of those that --vm picks.
PassResult list_vms_with_ips_interactive(vcenter::VCenterSnapshotManager& vcenter,
                                         const Asker& asker);

}  // namespace workflows
