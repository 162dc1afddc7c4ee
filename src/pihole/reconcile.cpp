#include "pihole/reconcile.h"

#include <optional>
#include <set>
#include <unordered_map>

#include "pihole/host_list.h"
#include "pihole/pihole_error.h"

namespace pihole {
namespace {

using Json = nlohmann::ordered_json;

// The list at config.dns.<member>, checked to be a list of texts.
std::vector<std::string> text_list(const Json& document, const char* member) {
  const std::string where = std::string("config.dns.") + member;
  if (!document.is_object() || !document.contains("config") || !document["config"].is_object() ||
      !document["config"].contains("dns") || !document["config"]["dns"].is_object() ||
      !document["config"]["dns"].contains(member)) {
    throw PiholeError("Pi-hole's configuration has no " + where);
  }
  const Json& list = document["config"]["dns"][member];
  if (!list.is_array()) throw PiholeError("Pi-hole's " + where + " is not a list");
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const Json& item : list) {
    if (!item.is_string())
      throw PiholeError("Pi-hole's " + where + " holds an entry that is not a text");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// The address a VM reports is outside input: it may take an address only from names the
// sync manages, and only the first VM that reports an address gets it, so that two runs in
// a row decide the same. Returns why the VM is skipped, or nothing.
std::optional<std::string> host_decision(HostList& hosts, const Record& vm,
                                         const DecisionSink& sink) {
  if (const std::string* current = hosts.address_of(vm.host)) {
    if (*current == vm.address) {
      sink.decision("OK: " + vm.host + " already correct");
    } else {
      sink.decision("UPDATE: " + vm.host + " " + *current + " -> " + vm.address);
      hosts.update(vm.host, vm.address);
    }
    return std::nullopt;
  }
  const std::vector<std::string> holders = hosts.holding(vm.address);
  for (const auto& holder : holders) {
    if (!is_managed_host_name(holder)) {
      return "address '" + vm.address + "' is held by '" + holder + "'";
    }
  }
  if (!holders.empty()) {
    sink.decision("UPDATE IP OWNER: " + holders.front() + " -> " + vm.host);
    hosts.remove(holders.front());
  } else {
    sink.decision("ADD: " + vm.host + " " + vm.address);
  }
  hosts.add(vm.host, vm.address);
  return std::nullopt;
}

}  // namespace

DnsLists dns_lists(const Json& document) {
  return {text_list(document, "hosts"), text_list(document, "cnameRecords")};
}

Reconciliation reconcile(const Json& document, const std::vector<VmAddresses>& vms,
                         const DecisionSink& sink) {
  return reconcile(dns_lists(document), vms, sink);
}

Reconciliation reconcile(const DnsLists& lists, const std::vector<VmAddresses>& vms,
                         const DecisionSink& sink) {
  HostList hosts(lists.hosts);

  Reconciliation out;
  // Address -> the first VM that reported it, and that VM's host name.
  std::unordered_map<std::string, std::pair<std::string, std::string>> reported;
  for (const auto& vm : vms) {
    VmRecord record = vm_record(vm);
    if (std::holds_alternative<NoAddress>(record)) continue;
    std::optional<std::string> skip;
    if (auto* skipped = std::get_if<Skipped>(&record)) {
      skip = skipped->reason;
    } else {
      Record& taking_part = std::get<Record>(record);
      auto [first, added] = reported.try_emplace(taking_part.address, vm.name, taking_part.host);
      // Names that differ in letter case only share one host name: not a conflict.
      if (!added && first->second.second != taking_part.host) {
        skip = "address '" + taking_part.address + "' is also reported by VM '" +
               first->second.first + "'";
      } else {
        skip = host_decision(hosts, taking_part, sink);
      }
      if (!skip) out.records.push_back({vm.name, std::move(taking_part)});
    }
    if (skip) sink.skipped(vm.name, *skip);
    out.outcome.set(vm.name, !skip, skip.value_or(std::string()));
  }

  std::set<std::string> alias_set(lists.aliases.begin(), lists.aliases.end());  // code point order
  for (const auto& decided : out.records) {
    if (alias_set.insert(decided.record.alias).second) {
      sink.decision("ADD: " + decided.record.alias);
    } else {
      sink.decision("SKIP (exists): " + decided.record.alias);
    }
  }

  out.hosts = hosts.entries();
  out.aliases.assign(alias_set.begin(), alias_set.end());
  return out;
}

}  // namespace pihole
