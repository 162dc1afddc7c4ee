#pragma once
// The DNS record reconciliation: Pi-hole's two DNS lists and the VM records in, the two
// lists to write back and the decisions out. No I/O.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/results.h"
#include "pihole/vm_addresses.h"
#include "pihole/vm_record.h"

namespace pihole {

// Told of each decision as it is made, so that the user sees them in order.
struct DecisionSink {
  std::function<void(const std::string& line)> decision;  // "ADD: ...", "UPDATE: ...", ...
  std::function<void(const std::string& vm, const std::string& reason)> skipped;
};

// config.dns.hosts and config.dns.cnameRecords, as read or as to be written.
struct DnsLists {
  std::vector<std::string> hosts;
  std::vector<std::string> aliases;
  bool operator==(const DnsLists&) const = default;
};

// Throws PiholeError when the document lacks config.dns.hosts or config.dns.cnameRecords,
// or when either is not a list of texts.
DnsLists dns_lists(const nlohmann::ordered_json& document);

struct Decided {
  std::string vm;
  Record record;
};

struct Reconciliation {
  std::vector<std::string> hosts;    // config.dns.hosts to write
  std::vector<std::string> aliases;  // config.dns.cnameRecords to write
  // Per VM that has an address with a ".": true when its records are in the two lists,
  // false when it was skipped.
  base::Results outcome;
  std::vector<Decided> records;  // the records of the VMs that are true in `outcome`
};

// A VM takes an address from another host name only when that name is one the sync
// manages; an address that several VMs report goes to the first of them. Throws
// PiholeError when a host entry is not an address followed by a host name, before the
// first decision.
Reconciliation reconcile(const DnsLists& lists, const std::vector<VmAddresses>& vms,
                         const DecisionSink& sink);
// The same for Pi-hole's configuration document (see dns_lists).
Reconciliation reconcile(const nlohmann::ordered_json& document,
                         const std::vector<VmAddresses>& vms, const DecisionSink& sink);

}  // namespace pihole
