#pragma once
// A running VM as the DNS sync takes it.
#include <string>
#include <utility>
#include <vector>

#include "pihole/vm_addresses.h"

namespace testbed {

inline pihole::VmAddresses running_vm(std::string name, std::vector<std::string> addresses) {
  return {std::move(name), std::move(addresses)};
}

}  // namespace testbed
