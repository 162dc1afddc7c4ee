/*
 * Counts the objects per name and keeps the first one added.
 */
#include "vcenter/name_index.h"

namespace vcenter {

void NameIndex::add(const std::string& name, const vsphere::MoRef& ref) {
  Entry& entry = entries_[name];
  if (entry.count++ == 0) entry.first = ref;
}

void NameIndex::record(const std::string& name, const vsphere::MoRef& first, std::size_t count) {
  // A name without objects is erased, so that find() gives null and not an entry with count 0.
  if (count == 0) {
    entries_.erase(name);
  } else {
    entries_[name] = Entry{first, count};
  }
}

const NameIndex::Entry* NameIndex::find(const std::string& name) const {
  auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace vcenter
