#pragma once
// A powered-on VM as the inventory read gives it: what the DNS sync takes.
#include <string>
#include <utility>
#include <vector>

#include "vcenter/records.h"

namespace testbed {

inline vcenter::VmInfo running_vm(std::string name, std::vector<std::string> addresses) {
  vcenter::VmInfo info;
  info.name = std::move(name);
  info.power_state = "poweredOn";
  info.ip_addresses = std::move(addresses);
  return info;
}

}  // namespace testbed
