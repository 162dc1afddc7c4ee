#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "vsphere/moref.h"

namespace vcenter {

// One VM as the VM table and the DNS sync see it.
struct VmInfo {
  std::string name;
  std::string power_state;                // e.g. "poweredOn", or "Unknown"
  std::vector<std::string> ip_addresses;  // main address alone, else every adapter's
  std::string tools_status;               // e.g. "toolsOk", or "Unknown"
  std::string guest_os;                   // config.guestFullName, or "Unknown"
  bool operator==(const VmInfo&) const = default;
};

// One node of a snapshot tree, in depth-first order.
struct SnapshotInfo {
  std::string name;
  std::string description;
  std::string create_time;  // xsd:dateTime as vCenter sent it, e.g. 2026-12-17T03:46:07.123456Z
  bool memory = false;
  vsphere::MoRef id;  // the VirtualMachineSnapshot
  int level = 0;
  bool quiesced = false;  // the guest's file systems were quiesced when it was taken
};

// One snapshot to act on by its own reference, with the names its lines show.
struct SnapshotTarget {
  std::string vm;
  std::string name;
  vsphere::MoRef id;  // the VirtualMachineSnapshot
};

// A found VM or host: its reference and display name, and how many objects of its kind
// share that name (it is the first of them in inventory order).
struct ManagedObject {
  vsphere::MoRef ref;
  std::string name;
  std::size_t sharing = 1;
};

}  // namespace vcenter
