/*
 * Turns a VM's name and reported addresses into a host record and an alias entry, or into the
 * reason it gets none. The name and address checks return the problem as a phrase, which the final
 * function builds into its skip message.
 */
#include "pihole/vm_record.h"

#include <arpa/inet.h>

#include <cstdint>

#include "base/text.h"

namespace pihole {
namespace {

bool is_label_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

// Returns nothing for a valid name. An empty name, a doubled dot and a trailing dot all end up as
// an empty label.
std::optional<std::string> host_name_problem(std::string_view name) {
  if (name.size() > 253) return "it is longer than 253 characters";
  std::size_t start = 0;
  while (true) {
    std::size_t end = name.find('.', start);
    std::string_view label = name.substr(start, end == std::string_view::npos ? end : end - start);
    if (label.empty()) return std::string("it has an empty label");
    if (label.size() > 63)
      return "its label '" + std::string(label) + "' is longer than 63 characters";
    for (char c : label) {
      if (!is_label_character(c)) {
        return "its label '" + std::string(label) +
               "' holds a character other than a letter, digit or hyphen";
      }
    }
    // Both ends can be read because an empty label has already returned.
    if (label.front() == '-' || label.back() == '-')
      return "its label '" + std::string(label) + "' starts or ends with a hyphen";
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

bool is_dotted_quad(std::string_view address) {
  // inet_pton takes exactly four decimal parts and refuses leading zeros and trailers.
  std::string text(address);
  in_addr parsed{};
  return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

// The phrase brings its own article to fit "is ... address". Text that does not parse also gives
// nothing, so is_dotted_quad() has to be asked first.
std::optional<std::string_view> not_a_host_address(std::string_view dotted_quad) {
  in_addr parsed{};
  if (inet_pton(AF_INET, std::string(dotted_quad).c_str(), &parsed) != 1) return std::nullopt;
  const std::uint32_t address = ntohl(parsed.s_addr);
  const std::uint32_t first = address >> 24;
  if (first == 0) return "an unspecified";  // 0.0.0.0/8: "this network", never a destination
  if (first == 127) return "a loopback";
  if ((address >> 16) == 0xA9FE) return "a link-local";  // 169.254.0.0/16
  if (address == 0xFFFFFFFF) return "the broadcast";
  if ((first >> 4) == 0xE) return "a multicast";  // 224.0.0.0/4
  return std::nullopt;
}

bool is_managed_host_name(std::string_view name) {
  const std::size_t size = kLocalDomain.size();
  // Room for at least one character and a dot before the domain, so the bare domain does not
  // count.
  if (name.size() < size + 2 || name[name.size() - size - 1] != '.') return false;
  return base::lower_case(name.substr(name.size() - size)) == kLocalDomain;
}

std::optional<std::string> vm_ipv4_address(const VmAddresses& vm) {
  for (const auto& address : vm.ip_addresses) {
    if (address.find('.') != std::string::npos) return address;
  }
  return std::nullopt;
}

std::string vm_host_name(const VmAddresses& vm) {
  return base::lower_case(vm.name) + "." + std::string(kLocalDomain);
}

std::string vm_alias_entry(const VmAddresses& vm) {
  return base::lower_case(vm.name) + "," + vm_host_name(vm);
}

// The address comes first: a VM without one gives NoAddress even if its name is invalid, and
// reconcile() passes over it without a message. Of several problems only the first is told, the
// name's before the address's.
VmRecord vm_record(const VmAddresses& vm) {
  auto address = vm_ipv4_address(vm);
  if (!address) return NoAddress{};
  std::string host = vm_host_name(vm);
  if (auto problem = host_name_problem(host)) {
    return Skipped{"host name '" + host + "' is not a valid DNS name: " + *problem};
  }
  if (!is_dotted_quad(*address)) {
    return Skipped{"address '" + *address + "' is not an IPv4 address"};
  }
  if (auto kind = not_a_host_address(*address)) {
    return Skipped{"address '" + *address + "' is " + std::string(*kind) + " address"};
  }
  return Record{std::move(host), std::move(*address), vm_alias_entry(vm)};
}

}  // namespace pihole
