#include "pihole/default_address.h"

#include <cstdlib>

#include "net/peer_address.h"

namespace pihole {

std::string pihole_address(const char* pihole_ip) {
  if (pihole_ip == nullptr || *pihole_ip == '\0') return std::string(kDefaultAddress);
  net::parse_peer_address(pihole_ip, "Pi-hole");  // the same rule as for vCenter's address
  return pihole_ip;
}

std::string pihole_address_from_environment() { return pihole_address(std::getenv("PIHOLE_IP")); }

}  // namespace pihole
