#pragma once
// Host name -> address, in the order in which host names first entered. Changing an
// address keeps the place; a removed name leaves no gap; a new name goes to the end.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pihole {

class DnsMap {
 public:
  // The address of `name`, or nullptr.
  const std::string* find(const std::string& name) const;
  void set(const std::string& name, const std::string& address);
  void remove(const std::string& name);
  // The first host name, in map order, that holds `address`.
  std::optional<std::string> first_holding(const std::string& address) const;
  // "ADDRESS NAME" per host name, in map order.
  std::vector<std::string> entries() const;

 private:
  struct Entry {
    std::string name;
    std::string address;
  };
  std::map<std::uint64_t, Entry> by_order_;
  std::unordered_map<std::string, std::uint64_t> order_of_name_;
  std::unordered_map<std::string, std::set<std::uint64_t>> orders_of_address_;
  std::uint64_t next_ = 0;
};

}  // namespace pihole
