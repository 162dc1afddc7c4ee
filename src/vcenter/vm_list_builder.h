#pragma once
// Gathers the records of a long VM list without holding it twice. A vector grown by
// doubling keeps its old and new buffers at once, twice the list at the peak; here the
// records wait in fixed chunks mapped straight from the system, and each chunk is handed
// back as soon as it has been moved into the result.
#include <cstddef>
#include <vector>

#include "vcenter/records.h"

namespace vcenter {

// Memory mapped from the system for each allocation and unmapped on release, so that
// freeing it lowers the resident size at once (malloc may keep it for reuse instead).
template <typename T>
struct MappedAllocator {
  using value_type = T;
  MappedAllocator() = default;
  template <typename U>
  MappedAllocator(const MappedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t n) noexcept;
  bool operator==(const MappedAllocator&) const noexcept { return true; }
};

class VmListBuilder {
 public:
  void add(VmInfo info);
  // The records in the order added; leaves the builder empty.
  std::vector<VmInfo> take();

 private:
  static constexpr std::size_t kChunk = 1024;
  std::vector<std::vector<VmInfo, MappedAllocator<VmInfo>>> chunks_;
};

}  // namespace vcenter
