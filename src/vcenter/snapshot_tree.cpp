#include "vcenter/snapshot_tree.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "vsphere/local_name.h"
#include "vsphere/moref.h"

namespace vcenter {
namespace {

using vsphere::child_by_local_name;
using vsphere::local_name;

SnapshotInfo read_node(pugi::xml_node tree, int level) {
  pugi::xml_node ref = child_by_local_name(tree, "snapshot");
  SnapshotInfo info;
  info.name = child_by_local_name(tree, "name").child_value();
  info.description = child_by_local_name(tree, "description").child_value();
  info.create_time = child_by_local_name(tree, "createTime").child_value();
  // The power state that reverting restores: poweredOn only when memory was captured.
  info.memory = std::strcmp(child_by_local_name(tree, "state").child_value(), "poweredOn") == 0;
  info.id = vsphere::read_ref(ref);
  info.level = level;
  info.quiesced = std::strcmp(child_by_local_name(tree, "quiesced").child_value(), "true") == 0;
  return info;
}

// Pushes the children of `parent` called `list_name` so that the first is popped first.
void push_children(std::vector<std::pair<pugi::xml_node, int>>& stack, pugi::xml_node parent,
                   const char* list_name, int level) {
  const auto mark = stack.size();
  for (pugi::xml_node node : parent.children()) {
    if (local_name(node.name()) == list_name) stack.emplace_back(node, level);
  }
  std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
}

}  // namespace

std::vector<SnapshotInfo> walk_snapshot_tree(pugi::xml_node snapshot_info) {
  std::vector<SnapshotInfo> out;
  // An explicit stack: the depth of a tree that vCenter sends is no concern of ours.
  std::vector<std::pair<pugi::xml_node, int>> stack;
  push_children(stack, snapshot_info, "rootSnapshotList", 0);
  while (!stack.empty()) {
    auto [node, level] = stack.back();
    stack.pop_back();
    out.push_back(read_node(node, level));
    push_children(stack, node, "childSnapshotList", level + 1);
  }
  return out;
}

}  // namespace vcenter
