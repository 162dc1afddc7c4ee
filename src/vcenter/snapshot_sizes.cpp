/*
 * Turns a VM's `layoutEx` XML into a byte total per snapshot, in two separate steps.
 * read_file_layout copies file sizes, running chains and snapshots into a FileLayout, where -1
 * stands for a file key that is absent or unreadable. snapshot_sizes then works on that struct
 * alone: for each snapshot it gathers file keys in a set, from its own files and from the chains
 * that extend its frozen ones, and adds up their sizes.
 */
#include "vcenter/snapshot_sizes.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

#include "vsphere/local_name.h"

namespace vcenter {
namespace {

using vsphere::child_by_local_name;
using vsphere::local_name;

template <typename F>
void each_child(pugi::xml_node node, std::string_view name, F&& visit) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && local_name(child.name()) == name) visit(child);
  }
}

// The whole text must parse: "12" gives 12, while "12x", an empty or missing element and an
// overflowing number all give `otherwise`.
template <typename Number>
Number number_of(pugi::xml_node node, Number otherwise) {
  std::string_view text = node.child_value();
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : otherwise;
}

// A <disk> of VirtualMachineFileLayoutExDiskLayout: its key and chain of units.
FileLayout::Chain read_chain(pugi::xml_node disk) {
  FileLayout::Chain chain;
  chain.disk = number_of(child_by_local_name(disk, "key"), 0);
  each_child(disk, "chain", [&](pugi::xml_node unit) {
    std::vector<int>& keys = chain.units.emplace_back();
    each_child(unit, "fileKey", [&](pugi::xml_node key) { keys.push_back(number_of(key, -1)); });
  });
  return chain;
}

// A strict prefix, compared link by link with all their file keys: {{1,2}} starts {{1,2},{3,4}},
// but a chain never starts itself. So units[prefix.size()] exists whenever this returns true.
bool starts_with(const std::vector<std::vector<int>>& chain,
                 const std::vector<std::vector<int>>& prefix) {
  return chain.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), chain.begin());
}

// The units that follow `frozen` in any later chain of the same disk.
void add_following(const FileLayout::Chain& frozen, const FileLayout& layout, std::set<int>& keys) {
  if (frozen.units.empty()) return;
  auto take = [&](const FileLayout::Chain& later) {
    if (later.disk != frozen.disk || !starts_with(later.units, frozen.units)) return;
    const std::vector<int>& unit = later.units[frozen.units.size()];
    keys.insert(unit.begin(), unit.end());
  };
  for (const FileLayout::Chain& running : layout.disks) take(running);
  for (const FileLayout::Snapshot& other : layout.snapshots) {
    for (const FileLayout::Chain& chain : other.disks) take(chain);
  }
}

}  // namespace

FileLayout read_file_layout(pugi::xml_node layout_ex) {
  FileLayout layout;
  each_child(layout_ex, "file", [&](pugi::xml_node file) {
    const int key = number_of(child_by_local_name(file, "key"), -1);
    const auto size = number_of<std::uint64_t>(child_by_local_name(file, "size"), 0);
    // Negative keys are never stored, so a `fileKey` read as -1 finds no size later and makes that
    // snapshot's total unknown instead of too small.
    if (key >= 0) layout.file_sizes[key] = size;
  });
  each_child(layout_ex, "disk",
             [&](pugi::xml_node disk) { layout.disks.push_back(read_chain(disk)); });
  each_child(layout_ex, "snapshot", [&](pugi::xml_node node) {
    FileLayout::Snapshot& snapshot = layout.snapshots.emplace_back();
    snapshot.id = child_by_local_name(node, "key").child_value();
    snapshot.data_key = number_of(child_by_local_name(node, "dataKey"), -1);
    snapshot.memory_key = number_of(child_by_local_name(node, "memoryKey"), -1);
    each_child(node, "disk",
               [&](pugi::xml_node disk) { snapshot.disks.push_back(read_chain(disk)); });
  });
  return layout;
}

std::unordered_map<std::string, std::uint64_t> snapshot_sizes(const FileLayout& layout) {
  std::unordered_map<std::string, std::uint64_t> sizes;
  for (const FileLayout::Snapshot& snapshot : layout.snapshots) {
    std::set<int> keys;  // a file counts once however many links name it
    if (snapshot.data_key >= 0) keys.insert(snapshot.data_key);
    if (snapshot.memory_key >= 0) keys.insert(snapshot.memory_key);
    for (const FileLayout::Chain& frozen : snapshot.disks) add_following(frozen, layout, keys);
    std::uint64_t bytes = 0;
    // Stops at the first key without a size; the partial sum in `bytes` is then dropped. With no
    // keys at all the result is a known size of 0.
    const bool known = std::all_of(keys.begin(), keys.end(), [&](int key) {
      auto file = layout.file_sizes.find(key);
      if (file == layout.file_sizes.end()) return false;
      bytes += file->second;
      return true;
    });
    if (known) sizes[snapshot.id] = bytes;
  }
  return sizes;
}

}  // namespace vcenter
