#include "vcenter/snapshot_tree.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vcenter {
namespace {

// Element names compared without any namespace prefix.
bool has_local_name(pugi::xml_node node, const char* name) {
  const char* full = node.name();
  const char* colon = std::strrchr(full, ':');
  return std::strcmp(colon ? colon + 1 : full, name) == 0;
}

pugi::xml_node child(pugi::xml_node parent, const char* name) {
  for (pugi::xml_node node : parent.children()) {
    if (has_local_name(node, name)) return node;
  }
  return {};
}

SnapshotInfo read_node(pugi::xml_node tree, int level) {
  pugi::xml_node ref = child(tree, "snapshot");
  SnapshotInfo info;
  info.name = child(tree, "name").child_value();
  info.description = child(tree, "description").child_value();
  info.create_time = child(tree, "createTime").child_value();
  // The power state that reverting restores: poweredOn only when memory was captured.
  info.memory = std::strcmp(child(tree, "state").child_value(), "poweredOn") == 0;
  info.id = {ref.attribute("type").value(), ref.child_value()};
  info.level = level;
  return info;
}

// Pushes the children of `parent` called `list_name` so that the first is popped first.
void push_children(std::vector<std::pair<pugi::xml_node, int>>& stack, pugi::xml_node parent,
                   const char* list_name, int level) {
  const auto mark = stack.size();
  for (pugi::xml_node node : parent.children()) {
    if (has_local_name(node, list_name)) stack.emplace_back(node, level);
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
