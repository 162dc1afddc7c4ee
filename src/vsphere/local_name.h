#pragma once
// Element and type names may carry a namespace prefix ("soapenv:Body", "vim25:InvalidLogin",
// xsi:type="vim25:TaskInfo"): vSphere's answers are read by their local names.
#include <pugixml.hpp>
#include <string_view>

namespace vsphere {

inline std::string_view local_name(std::string_view name) {
  auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The first child element of `node` whose local name is `name`; empty when there is none.
inline pugi::xml_node child_by_local_name(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && local_name(child.name()) == name) return child;
  }
  return {};
}

}  // namespace vsphere
