#pragma once
#include <string>

namespace vsphere {

// A managed object reference, e.g. {"VirtualMachine", "vm-42"}.
struct MoRef {
  std::string type;
  std::string value;
  bool empty() const { return value.empty(); }
  bool operator==(const MoRef&) const = default;
};

// The text shown for a reference, e.g. "vim.Task:task-17".
inline std::string to_text(const MoRef& ref) { return "vim." + ref.type + ":" + ref.value; }

}  // namespace vsphere
