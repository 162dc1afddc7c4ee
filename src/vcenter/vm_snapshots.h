#pragma once
// Every VM's snapshots with their sizes, and the VMs that vCenter says need their disks
// consolidated: one paged read of the whole inventory, no call per VM.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vcenter/records.h"
#include "vcenter/session.h"
#include "vsphere/property_reader.h"

namespace vcenter {

struct SizedSnapshot {
  SnapshotInfo info;                  // memory, quiesced, level and the reference included
  std::optional<std::uint64_t> size;  // bytes; none when the layout does not tell
};

// One VM that holds snapshots or needs consolidation.
struct VmSnapshots {
  std::string name;
  std::string power_state;  // e.g. "poweredOn", or "Unknown"
  bool needs_consolidation = false;
  std::vector<SizedSnapshot> snapshots;  // tree order
};

// The property paths read for each VM.
const std::vector<std::string>& vm_snapshot_paths();

// One VM's record from its properties; nothing for a VM without snapshots that needs no
// consolidation.
std::optional<VmSnapshots> make_vm_snapshots(const vsphere::ObjectContent& vm);

// Every such VM in inventory order; with `only`, just the VMs of those names. Failures
// (vCenter's, the connection's) go to the caller.
std::vector<VmSnapshots> read_vm_snapshots(Session& session,
                                           const std::optional<std::set<std::string>>& only = {});

}  // namespace vcenter
