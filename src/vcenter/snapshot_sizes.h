#pragma once
// What each snapshot of a VM takes on its datastores, as vSphere's client counts it, from
// the VM's `layoutEx`: the snapshot's state and memory files, and the delta disks that it
// added to each disk's chain.
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace vcenter {

// A VM's file layout, reduced to what the sizes need.
struct FileLayout {
  // One disk's chain, base disk first: each unit the file keys of one link (descriptor,
  // extents).
  struct Chain {
    int disk = 0;  // the virtual disk's device key
    std::vector<std::vector<int>> units;
  };
  struct Snapshot {
    std::string id;            // the VirtualMachineSnapshot's reference value
    int data_key = -1;         // the state file (.vmsn)
    int memory_key = -1;       // the memory file (.vmem); -1 for none
    std::vector<Chain> disks;  // each disk's chain as the snapshot left it
  };
  std::unordered_map<int, std::uint64_t> file_sizes;  // by file key
  std::vector<Chain> disks;                           // the running disks' chains
  std::vector<Snapshot> snapshots;
};

// The <val> of a VM's `layoutEx` (VirtualMachineFileLayoutEx).
FileLayout read_file_layout(pugi::xml_node layout_ex);

// Bytes per snapshot, by reference value. A snapshot's disk chain is the one it froze; the
// delta disk it added is the link that follows that chain in any later chain of the same
// disk (a child snapshot's, or the running disk's; one per branch after a revert). A
// snapshot missing from the layout, or one that names a file the layout does not list, has
// no entry: its size is unknown.
std::unordered_map<std::string, std::uint64_t> snapshot_sizes(const FileLayout& layout);

}  // namespace vcenter
