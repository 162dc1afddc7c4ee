#include "pihole/reconcile.h"

#include <set>

#include "pihole/host_list.h"
#include "pihole/pihole_error.h"
#include "pihole/vm_record.h"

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

void host_decision(HostList& hosts, const Record& vm, const DecisionSink& sink) {
  if (const std::string* current = hosts.address_of(vm.host)) {
    if (*current == vm.address) {
      sink.decision("OK: " + vm.host + " already correct");
    } else {
      sink.decision("UPDATE: " + vm.host + " " + *current + " -> " + vm.address);
      hosts.update(vm.host, vm.address);
    }
    return;
  }
  if (auto owner = hosts.first_holding(vm.address)) {
    sink.decision("UPDATE IP OWNER: " + *owner + " -> " + vm.host);
    hosts.remove(*owner);
  } else {
    sink.decision("ADD: " + vm.host + " " + vm.address);
  }
  hosts.add(vm.host, vm.address);
}

}  // namespace

Reconciliation reconcile(const Json& document, const std::vector<vcenter::VmInfo>& vms,
                         const DecisionSink& sink) {
  HostList hosts(text_list(document, "hosts"));
  const std::vector<std::string> aliases = text_list(document, "cnameRecords");

  Reconciliation out;
  std::vector<Record> records;
  for (const auto& vm : vms) {
    VmRecord record = vm_record(vm);
    if (auto* skipped = std::get_if<Skipped>(&record)) {
      sink.skipped(vm.name, skipped->reason);
      out.outcome.set(vm.name, false);
    } else if (auto* taking_part = std::get_if<Record>(&record)) {
      host_decision(hosts, *taking_part, sink);
      out.outcome.set(vm.name, true);
      records.push_back(std::move(*taking_part));
    }
  }

  std::set<std::string> alias_set(aliases.begin(), aliases.end());  // code point order
  for (const auto& record : records) {
    if (alias_set.insert(record.alias).second) {
      sink.decision("ADD: " + record.alias);
    } else {
      sink.decision("SKIP (exists): " + record.alias);
    }
  }

  out.hosts = hosts.entries();
  out.aliases.assign(alias_set.begin(), alias_set.end());
  return out;
}

}  // namespace pihole
