#pragma once
#include <pugixml.hpp>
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

// A reference as an element of any name (<_this>, <obj>, <container>...), e.g.
// <obj type="VirtualMachine">vm-42</obj>; pugixml escapes both parts.
inline void write_ref(pugi::xml_node node, const MoRef& ref) {
  node.append_attribute("type").set_value(ref.type.c_str());
  node.text().set(ref.value.c_str());
}

inline MoRef read_ref(pugi::xml_node node) {
  return {node.attribute("type").value(), node.text().get()};
}

}  // namespace vsphere
