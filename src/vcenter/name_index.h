#pragma once
// The names that a picker just read, each with the object that comes first in inventory
// order and the number of objects that share it. A look-up by name in the same pass starts
// from here: one read confirms the candidate, where a scan would read the whole inventory.
#include <cstddef>
#include <string>
#include <unordered_map>

#include "vsphere/moref.h"

namespace vcenter {

class NameIndex {
 public:
  struct Entry {
    vsphere::MoRef first;   // the first object of the name in inventory order
    std::size_t count = 0;  // objects of that name
  };

  // Objects are added in inventory order.
  void add(const std::string& name, const vsphere::MoRef& ref);
  // What a fresh scan found for `name`: `count` objects, the first being `first`.
  void record(const std::string& name, const vsphere::MoRef& first, std::size_t count);
  const Entry* find(const std::string& name) const;

 private:
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace vcenter
