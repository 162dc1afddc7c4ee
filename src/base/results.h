#pragma once
// Name -> success flag and the reason beside it, in the order in which names were first
// handled; a name handled again keeps its place and takes the later flag and reason. What
// every operation on several objects (vCenter's and the DNS sync) gives and the results
// summary shows.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace base {

class Results {
 public:
  void set(const std::string& name, bool ok, std::string reason = {}) {
    // Indexed: a DNS sync hands in tens of thousands of names.
    auto [it, added] = index_.try_emplace(name, entries_.size());
    if (added) {
      entries_.emplace_back(name, ok);
      reasons_.push_back(std::move(reason));
    } else {
      entries_[it->second].second = ok;
      reasons_[it->second] = std::move(reason);
    }
  }
  const std::vector<std::pair<std::string, bool>>& entries() const { return entries_; }
  // Why the object failed (or succeeded with nothing to do); empty when none was given
  // and for a name never handled.
  const std::string& reason(const std::string& name) const {
    static const std::string none;
    auto it = index_.find(name);
    return it == index_.end() ? none : reasons_[it->second];
  }
  bool operator==(const Results& other) const {
    return entries_ == other.entries_ && reasons_ == other.reasons_;
  }

 private:
  std::vector<std::pair<std::string, bool>> entries_;
  std::vector<std::string> reasons_;  // beside entries_
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace base
