#pragma once
// Name -> success flag, in the order in which names were first handled; a name handled
// again keeps its place and takes the later flag. What every operation on several objects
// (vCenter's and the DNS sync) gives and the results summary shows.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace base {

class Results {
 public:
  void set(const std::string& name, bool ok) {
    // Indexed: a DNS sync hands in tens of thousands of names.
    auto [it, added] = index_.try_emplace(name, entries_.size());
    if (added) {
      entries_.emplace_back(name, ok);
    } else {
      entries_[it->second].second = ok;
    }
  }
  const std::vector<std::pair<std::string, bool>>& entries() const { return entries_; }
  bool operator==(const Results& other) const { return entries_ == other.entries_; }

 private:
  std::vector<std::pair<std::string, bool>> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace base
