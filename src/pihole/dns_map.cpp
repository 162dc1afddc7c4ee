/*
 * Each host name gets a number on entry, which links three containers: name to number, number to
 * entry, address to the numbers holding it. set and remove must change them together, since
 * lookups take a number found in one to be present in by_order_.
 */
#include "pihole/dns_map.h"

namespace pihole {

const std::string* DnsMap::find(const std::string& name) const {
  auto it = order_of_name_.find(name);
  return it == order_of_name_.end() ? nullptr : &by_order_.at(it->second).address;
}

void DnsMap::set(const std::string& name, const std::string& address) {
  auto it = order_of_name_.find(name);
  if (it == order_of_name_.end()) {
    // Numbers are not reused, so a name removed and set again goes to the end.
    std::uint64_t order = next_++;
    order_of_name_.emplace(name, order);
    by_order_.emplace(order, Entry{name, address});
    orders_of_address_[address].insert(order);
    return;
  }
  Entry& entry = by_order_.at(it->second);
  if (entry.address == address) return;
  auto old = orders_of_address_.find(entry.address);
  old->second.erase(it->second);
  // first_holding dereferences begin(), so no empty set may stay behind.
  if (old->second.empty()) orders_of_address_.erase(old);
  entry.address = address;
  orders_of_address_[address].insert(it->second);
}

void DnsMap::remove(const std::string& name) {
  auto it = order_of_name_.find(name);
  if (it == order_of_name_.end()) return;
  auto entry = by_order_.find(it->second);
  auto holders = orders_of_address_.find(entry->second.address);
  holders->second.erase(it->second);
  if (holders->second.empty()) orders_of_address_.erase(holders);
  by_order_.erase(entry);
  // Erased last, as the steps above still read the number through it.
  order_of_name_.erase(it);
}

std::optional<std::string> DnsMap::first_holding(const std::string& address) const {
  auto it = orders_of_address_.find(address);
  if (it == orders_of_address_.end()) return std::nullopt;
  // The set is sorted, so its first number is the earliest name: of holders 2 and 5, 2 wins.
  return by_order_.at(*it->second.begin()).name;
}

std::vector<std::string> DnsMap::entries() const {
  std::vector<std::string> out;
  out.reserve(by_order_.size());
  for (const auto& [order, entry] : by_order_) out.push_back(entry.address + " " + entry.name);
  return out;
}

}  // namespace pihole
