#pragma once
// What the DNS sync writes for one VM: its host name, IPv4 address and alias entry, or
// why it is left out. Pure rules, no I/O.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "pihole/vm_addresses.h"

namespace pihole {

inline constexpr std::string_view kLocalDomain = "home.arpa";

// The first address that contains a "." (IPv4, or IPv6 with a dotted tail).
std::optional<std::string> vm_ipv4_address(const VmAddresses& vm);
// The VM name in lower case (every letter, not only ASCII), "." and the local domain.
std::string vm_host_name(const VmAddresses& vm);
// The alias entry: the lower-case name, "," and the host name.
std::string vm_alias_entry(const VmAddresses& vm);

// Why `name` is not a valid DNS host name (labels of letters, digits and hyphens, 1 to 63
// characters, no hyphen at either end; 253 characters in all), or nullopt.
std::optional<std::string> host_name_problem(std::string_view name);
// Four decimal numbers 0..255 joined by dots, nothing else.
bool is_dotted_quad(std::string_view address);
// For a dotted quad that no host can be reached at, what it is ("a loopback", "the
// broadcast", ...; "address" follows); nullopt for a unicast host address.
std::optional<std::string_view> not_a_host_address(std::string_view dotted_quad);
// Whether `name` is under the local domain, whose records the sync manages (letter case
// aside, as in DNS): only such a record may lose its address to a VM.
bool is_managed_host_name(std::string_view name);

struct NoAddress {};  // no address with a ".": the VM takes no part, silently
struct Skipped {
  std::string reason;  // shown to the user with the VM's name
};
struct Record {
  std::string host;     // VM host name
  std::string address;  // VM IPv4 address
  std::string alias;    // alias entry
};
using VmRecord = std::variant<NoAddress, Skipped, Record>;

// A VM whose host name or IPv4 address Pi-hole would refuse, or that would write a
// record nobody asked for or no host can be reached at, is Skipped rather than written.
VmRecord vm_record(const VmAddresses& vm);

}  // namespace pihole
