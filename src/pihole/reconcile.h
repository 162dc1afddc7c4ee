#pragma once
// The DNS record reconciliation: Pi-hole's configuration document and the VM records in,
// the two lists to write back and the decisions out. No I/O.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "vcenter/records.h"
#include "vcenter/results.h"

namespace pihole {

// Told of each decision as it is made, so that the user sees them in order.
struct DecisionSink {
  std::function<void(const std::string& line)> decision;  // "ADD: ...", "UPDATE: ...", ...
  std::function<void(const std::string& vm, const std::string& reason)> skipped;
};

struct Reconciliation {
  std::vector<std::string> hosts;    // config.dns.hosts to write
  std::vector<std::string> aliases;  // config.dns.cnameRecords to write
  // Per VM that has an address with a ".": true when its records are in the two lists,
  // false when it was skipped.
  vcenter::Results outcome;
};

// Throws PiholeError when the document lacks config.dns.hosts or config.dns.cnameRecords,
// when either is not a list of texts, or when a host entry is not an address followed by
// a host name; all of that is checked before the first decision.
Reconciliation reconcile(const nlohmann::ordered_json& document,
                         const std::vector<vcenter::VmInfo>& vms, const DecisionSink& sink);

}  // namespace pihole
