#include "pihole/reconcile.h"

#include <set>

#include "pihole/dns_map.h"
#include "pihole/pihole_error.h"

namespace pihole {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kWhitespace = " \t\n\v\f\r";

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::vector<std::string> split_fields(const std::string& entry) {
  std::vector<std::string> fields;
  std::size_t pos = entry.find_first_not_of(kWhitespace);
  while (pos != std::string::npos) {
    std::size_t end = entry.find_first_of(kWhitespace, pos);
    fields.push_back(entry.substr(pos, end == std::string::npos ? end : end - pos));
    pos = end == std::string::npos ? end : entry.find_first_not_of(kWhitespace, end);
  }
  return fields;
}

// The list at config.dns.<member>, checked to be a list of texts.
const Json& text_list(const Json& document, const char* member) {
  const std::string where = std::string("config.dns.") + member;
  if (!document.is_object() || !document.contains("config") || !document["config"].is_object() ||
      !document["config"].contains("dns") || !document["config"]["dns"].is_object() ||
      !document["config"]["dns"].contains(member)) {
    throw PiholeError("Pi-hole's configuration has no " + where);
  }
  const Json& list = document["config"]["dns"][member];
  if (!list.is_array()) throw PiholeError("Pi-hole's " + where + " is not a list");
  for (const Json& item : list) {
    if (!item.is_string())
      throw PiholeError("Pi-hole's " + where + " holds an entry that is not a text");
  }
  return list;
}

DnsMap read_hosts(const Json& hosts) {
  DnsMap map;
  for (const Json& item : hosts) {
    const auto& entry = item.get_ref<const std::string&>();
    auto fields = split_fields(entry);
    if (fields.size() != 2) {
      throw PiholeError("Pi-hole host entry '" + entry +
                        "' is not an address followed by one host name");
    }
    map.set(fields[1], fields[0]);
  }
  return map;
}

}  // namespace

std::optional<std::string> vm_ipv4_address(const vcenter::VmInfo& vm) {
  for (const auto& address : vm.ip_addresses) {
    if (address.find('.') != std::string::npos) return address;
  }
  return std::nullopt;
}

std::string vm_host_name(const vcenter::VmInfo& vm) {
  return lower_ascii(vm.name) + "." + std::string(kLocalDomain);
}

Reconciliation reconcile(const Json& document, const std::vector<vcenter::VmInfo>& vms) {
  // Both lists are checked before any decision is made, so a bad document stops the
  // sync before anything is printed or written.
  const Json& hosts = text_list(document, "hosts");
  const Json& aliases = text_list(document, "cnameRecords");
  DnsMap dns_map = read_hosts(hosts);

  Reconciliation out;
  for (const auto& vm : vms) {
    auto ip = vm_ipv4_address(vm);
    if (!ip) continue;
    out.vms_with_ipv4.push_back(vm.name);
    const std::string host = vm_host_name(vm);
    if (const std::string* current = dns_map.find(host)) {
      if (*current == *ip) {
        out.lines.push_back("OK: " + host + " already correct");
      } else {
        out.lines.push_back("UPDATE: " + host + " " + *current + " -> " + *ip);
        dns_map.set(host, *ip);
      }
      continue;
    }
    if (auto owner = dns_map.first_holding(*ip)) {
      out.lines.push_back("UPDATE IP OWNER: " + *owner + " -> " + host);
      dns_map.remove(*owner);
    } else {
      out.lines.push_back("ADD: " + host + " " + *ip);
    }
    dns_map.set(host, *ip);
  }

  std::set<std::string> alias_set;  // std::string compares bytes unsigned: code point order
  for (const Json& item : aliases) alias_set.insert(item.get<std::string>());
  for (const auto& vm : vms) {
    if (!vm_ipv4_address(vm)) continue;
    const std::string alias = lower_ascii(vm.name) + "," + vm_host_name(vm);
    if (alias_set.insert(alias).second) {
      out.lines.push_back("ADD: " + alias);
    } else {
      out.lines.push_back("SKIP (exists): " + alias);
    }
  }

  out.document = document;
  Json& dns = out.document["config"]["dns"];
  dns["hosts"] = dns_map.entries();
  dns["cnameRecords"] = std::vector<std::string>(alias_set.begin(), alias_set.end());
  return out;
}

}  // namespace pihole
