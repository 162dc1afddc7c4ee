#pragma once
// A running VM as the DNS sync takes it: its name and the addresses its guest reports, in
// the guest's order. Plain data, so that the sync knows nothing of vCenter.
#include <string>
#include <vector>

namespace pihole {

struct VmAddresses {
  std::string name;
  std::vector<std::string> ip_addresses;
};

}  // namespace pihole
