#pragma once
// Records of the snapshot read, written by hand for the report's pure tests.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vcenter/vm_snapshots.h"

namespace testbed {

struct SnapshotSpec {
  SnapshotSpec(std::string name, std::string created, int level = 0,
               std::optional<std::uint64_t> size = std::nullopt, bool memory = false,
               bool quiesced = false)
      : name(std::move(name)),
        created(std::move(created)),
        level(level),
        size(size),
        memory(memory),
        quiesced(quiesced) {}
  std::string name;
  std::string created;  // as vCenter sends it
  int level = 0;
  std::optional<std::uint64_t> size;
  bool memory = false;
  bool quiesced = false;
};

// A VM whose snapshots get references "<vm>-snap-1", "<vm>-snap-2"... in the order given.
inline vcenter::VmSnapshots vm_snapshots(const std::string& name,
                                         const std::vector<SnapshotSpec>& snapshots,
                                         bool needs_consolidation = false) {
  vcenter::VmSnapshots vm{name, "poweredOn", needs_consolidation, {}};
  int number = 0;
  for (const SnapshotSpec& spec : snapshots) {
    vcenter::SnapshotInfo info;
    info.name = spec.name;
    info.create_time = spec.created;
    info.level = spec.level;
    info.memory = spec.memory;
    info.quiesced = spec.quiesced;
    info.id = {"VirtualMachineSnapshot", name + "-snap-" + std::to_string(++number)};
    vm.snapshots.push_back({info, spec.size});
  }
  return vm;
}

}  // namespace testbed
