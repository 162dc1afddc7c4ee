#pragma once
// Where Pi-hole is: PIHOLE_IP, or a built-in LAN address when it is absent or empty.
#include <string>
#include <string_view>

namespace pihole {

inline constexpr std::string_view kDefaultAddress = "192.168.1.53:9343";

// `pihole_ip` is the variable's value, or nullptr when it is absent. Throws base::Failure for
// an address that is not a host with an optional port (user info, a path, a query...).
std::string pihole_address(const char* pihole_ip);
// The same for the process environment.
std::string pihole_address_from_environment();

}  // namespace pihole
