#pragma once
// Name -> success flag, in the order in which names were first handled; a name handled
// again keeps its place and takes the later flag.
#include <string>
#include <utility>
#include <vector>

namespace vcenter {

class Results {
 public:
  void set(const std::string& name, bool ok) {
    for (auto& entry : entries_) {
      if (entry.first == name) {
        entry.second = ok;
        return;
      }
    }
    entries_.emplace_back(name, ok);
  }
  const std::vector<std::pair<std::string, bool>>& entries() const { return entries_; }
  bool operator==(const Results&) const = default;

 private:
  std::vector<std::pair<std::string, bool>> entries_;
};

}  // namespace vcenter
