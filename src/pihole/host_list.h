#pragma once
// Pi-hole's host entries ("ADDRESS NAME [NAME...]") as it holds them, and the map from host
// name to IPv4 address that the sync's decisions read. An entry that no decision touches
// is written back exactly as read, in its place: IPv6 entries, entries with several names,
// repeated entries and entries of other hosts included.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pihole {

class HostList {
 public:
  // Throws PiholeError for an entry that is not an address followed by a host name.
  explicit HostList(const std::vector<std::string>& entries);

  // The IPv4 address of `name`: that of its last IPv4 entry; nullptr when it has none.
  const std::string* address_of(const std::string& name) const;
  // The host names whose address is `address`, in the order names first appeared.
  std::vector<std::string> holding(const std::string& address) const;

  // `name` takes `address` in the entry its address came from.
  void update(const std::string& name, const std::string& address);
  // `name` leaves the entry its address came from, and the map.
  void remove(const std::string& name);
  // A new entry at the end.
  void add(const std::string& name, const std::string& address);

  std::vector<std::string> entries() const;

 private:
  struct Entry {
    std::string text;  // as read; written back while `changed` is false
    std::string address;
    std::vector<std::string> names;
    bool changed = false;
  };
  struct Held {
    std::string name;
    std::string address;
    std::size_t entry;  // index into entries_
  };

  std::size_t append_entry(Entry entry);
  void hold(const std::string& name, const std::string& address, std::size_t entry);

  std::vector<Entry> entries_;
  std::vector<std::size_t> order_;  // entries_ in list order
  // The decisions' map: names in the order they first appeared.
  std::map<std::uint64_t, Held> by_order_;
  std::unordered_map<std::string, std::uint64_t> order_of_name_;
  std::unordered_map<std::string, std::set<std::uint64_t>> orders_of_address_;
  std::uint64_t next_ = 0;
};

}  // namespace pihole
