/*
 * Rebuilds the name-to-address map from the lists read after the write and looks up each decided
 * record in it, then checks that the entries the write meant to leave alone survived. Entries that
 * another writer added are not counted against the result.
 */
#include "pihole/read_back.h"

#include <unordered_set>

#include "pihole/host_list.h"

namespace pihole {
namespace {

// Whether every entry of `before` that `written` holds unchanged is in `after`.
bool kept_entries(const std::vector<std::string>& before, const std::vector<std::string>& written,
                  const std::unordered_set<std::string>& after) {
  const std::unordered_set<std::string> written_set(written.begin(), written.end());
  // An entry the sync changed or dropped is absent from the written list, so its absence
  // afterwards is no loss.
  for (const auto& entry : before) {
    if (written_set.contains(entry) && !after.contains(entry)) return false;
  }
  return true;
}

}  // namespace

ReadBack check_read_back(const DnsLists& before, const Reconciliation& written,
                         const DnsLists& after) {
  const HostList hosts(after.hosts);
  const std::unordered_set<std::string> host_entries(after.hosts.begin(), after.hosts.end());
  const std::unordered_set<std::string> aliases(after.aliases.begin(), after.aliases.end());
  ReadBack out;
  for (const auto& decided : written.records) {
    const std::string* address = hosts.address_of(decided.record.host);
    // The alias must match as exact text, the host by its last IPv4 entry.
    if (!address || *address != decided.record.address || !aliases.contains(decided.record.alias)) {
      out.missing.push_back(decided.vm);
    }
  }
  out.kept = kept_entries(before.hosts, written.hosts, host_entries) &&
             kept_entries(before.aliases, written.aliases, aliases);
  return out;
}

}  // namespace pihole
