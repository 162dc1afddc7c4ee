#pragma once
// The DNS record reconciliation: Pi-hole's configuration document and the VM records in,
// the document to write back and the decisions out. No I/O.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vcenter/records.h"

namespace pihole {

inline constexpr std::string_view kLocalDomain = "home.arpa";

// The first address that contains a "." (IPv4, or IPv6 with a dotted tail).
std::optional<std::string> vm_ipv4_address(const vcenter::VmInfo& vm);
// The VM name in lower case (ASCII letters only), "." and the local domain.
std::string vm_host_name(const vcenter::VmInfo& vm);

struct Reconciliation {
  nlohmann::ordered_json document;         // as read, with the two lists replaced
  std::vector<std::string> lines;          // decision lines, host pass then alias pass
  std::vector<std::string> vms_with_ipv4;  // names of the VMs that took part, in order
};

// Throws PiholeError when the document lacks config.dns.hosts or config.dns.cnameRecords,
// when either is not a list of texts, or when a host entry is not exactly an address and
// one host name.
Reconciliation reconcile(const nlohmann::ordered_json& document,
                         const std::vector<vcenter::VmInfo>& vms);

}  // namespace pihole
