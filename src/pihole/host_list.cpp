/*
 * Parses each host entry into a record that keeps its original text, and indexes the names of the
 * IPv4 ones by name and by address. Records are only appended, so an index into them stays valid,
 * while a separate list of indexes holds the output order. Edits change the record and the index
 * together and mark the record as changed; the final pass rebuilds text for marked records alone.
 */
#include "pihole/host_list.h"

#include <algorithm>
#include <string_view>

#include "pihole/pihole_error.h"
#include "pihole/vm_record.h"

namespace pihole {
namespace {

constexpr std::string_view kWhitespace = " \t\n\v\f\r";

// A blank entry gives no fields, so the constructor rejects it.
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

}  // namespace

HostList::HostList(const std::vector<std::string>& entries) {
  entries_.reserve(entries.size());
  order_.reserve(entries.size());
  for (const auto& text : entries) {
    auto fields = split_fields(text);
    if (fields.size() < 2) {
      throw PiholeError("Pi-hole host entry '" + text +
                        "' is not an address followed by a host name");
    }
    Entry entry{text, fields[0], {fields.begin() + 1, fields.end()}, false};
    // Only IPv4 entries take part in the decisions; the others are carried as they are.
    const bool ipv4 = is_dotted_quad(entry.address);
    // The entry is moved from here, which is why its address was tested before; the loop below
    // reads the stored copy through the index.
    std::size_t index = append_entry(std::move(entry));
    if (!ipv4) continue;
    for (const auto& name : entries_[index].names) hold(name, entries_[index].address, index);
  }
}

std::size_t HostList::append_entry(Entry entry) {
  entries_.push_back(std::move(entry));
  order_.push_back(entries_.size() - 1);
  return entries_.size() - 1;
}

void HostList::hold(const std::string& name, const std::string& address, std::size_t entry) {
  auto it = order_of_name_.find(name);
  if (it == order_of_name_.end()) {
    std::uint64_t order = next_++;
    order_of_name_.emplace(name, order);
    by_order_.emplace(order, Held{name, address, entry});
    orders_of_address_[address].insert(order);
    return;
  }
  Held& held = by_order_.at(it->second);
  held.entry = entry;
  if (held.address == address) return;
  auto old = orders_of_address_.find(held.address);
  old->second.erase(it->second);
  if (old->second.empty()) orders_of_address_.erase(old);
  held.address = address;
  orders_of_address_[address].insert(it->second);
}

// The pointer leads into the map: update() changes the text behind it and remove() ends its life,
// so read it before either.
const std::string* HostList::address_of(const std::string& name) const {
  auto it = order_of_name_.find(name);
  return it == order_of_name_.end() ? nullptr : &by_order_.at(it->second).address;
}

// Returns copies, so a caller may pass one of them to remove().
std::vector<std::string> HostList::holding(const std::string& address) const {
  std::vector<std::string> names;
  auto it = orders_of_address_.find(address);
  if (it == orders_of_address_.end()) return names;
  for (std::uint64_t order : it->second) names.push_back(by_order_.at(order).name);
  return names;
}

void HostList::update(const std::string& name, const std::string& address) {
  auto it = order_of_name_.find(name);
  if (it == order_of_name_.end()) return;
  const std::size_t index = by_order_.at(it->second).entry;
  Entry& entry = entries_[index];
  entry.changed = true;
  if (std::all_of(entry.names.begin(), entry.names.end(),
                  [&](const std::string& n) { return n == name; })) {
    entry.address = address;
    hold(name, address, index);
    return;
  }
  // The entry's other names keep their address; this name moves to an entry of its own
  // right after it.
  std::erase(entry.names, name);
  // The append may reallocate the vector, so the reference `entry` must not be used from here on.
  entries_.push_back(Entry{{}, address, {name}, true});
  const std::size_t moved = entries_.size() - 1;
  order_.insert(std::find(order_.begin(), order_.end(), index) + 1, moved);
  hold(name, address, moved);
}

void HostList::remove(const std::string& name) {
  auto it = order_of_name_.find(name);
  if (it == order_of_name_.end()) return;
  auto held = by_order_.find(it->second);
  Entry& entry = entries_[held->second.entry];
  std::erase(entry.names, name);
  entry.changed = true;
  auto holders = orders_of_address_.find(held->second.address);
  // The address index goes first, because it needs the address and the order number that the next
  // two erasures destroy.
  holders->second.erase(it->second);
  if (holders->second.empty()) orders_of_address_.erase(holders);
  by_order_.erase(held);
  order_of_name_.erase(it);
}

// Expects a name the map does not hold; reconcile() calls it only after address_of() found none.
void HostList::add(const std::string& name, const std::string& address) {
  hold(name, address, append_entry(Entry{{}, address, {name}, true}));
}

std::vector<std::string> HostList::entries() const {
  std::vector<std::string> out;
  out.reserve(order_.size());
  for (std::size_t index : order_) {
    const Entry& entry = entries_[index];
    if (!entry.changed) {
      out.push_back(entry.text);
      continue;
    }
    if (entry.names.empty()) continue;  // its only name was handed over
    // A changed entry is joined with single spaces, whatever spacing it was read with.
    std::string text = entry.address;
    for (const auto& name : entry.names) text += " " + name;
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace pihole
