#pragma once
// A VM's snapshot forest as a flat list: depth-first pre-order, a parent before its
// children and an earlier sibling's whole subtree before the next sibling.
#include <pugixml.hpp>
#include <vector>

#include "vcenter/records.h"

namespace vcenter {

// `snapshot_info` is the <val> of a VM's `snapshot` property (VirtualMachineSnapshotInfo).
// Levels start at 0 for the roots; create times are kept as sent; `memory` is left false
// (it lives on the snapshot objects and is read separately).
std::vector<SnapshotInfo> walk_snapshot_tree(pugi::xml_node snapshot_info);

}  // namespace vcenter
