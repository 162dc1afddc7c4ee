#include "pihole/default_address.h"

#include <cstdlib>

namespace pihole {

std::string pihole_address(const char* pihole_ip) {
  if (pihole_ip == nullptr || *pihole_ip == '\0') return std::string(kDefaultAddress);
  return pihole_ip;
}

std::string pihole_address_from_environment() { return pihole_address(std::getenv("PIHOLE_IP")); }

}  // namespace pihole
