/*
 * Collects VmInfo records in separately mapped chunks and joins them into one vector at the end.
 */
#include "vcenter/vm_list_builder.h"

#include <sys/mman.h>

#include <iterator>
#include <new>

namespace vcenter {

template <typename T>
T* MappedAllocator<T>::allocate(std::size_t n) {
  void* p =
      mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<T*>(p);
}

template <typename T>
void MappedAllocator<T>::deallocate(T* p, std::size_t n) noexcept {
  munmap(p, n * sizeof(T));
}

// The member bodies are defined in this source file, so an element type used elsewhere must be
// instantiated here to link.
template struct MappedAllocator<VmInfo>;

void VmListBuilder::add(VmInfo info) {
  // Reserving the full size keeps a chunk from ever reallocating; record 1025 opens the second
  // chunk.
  if (chunks_.empty() || chunks_.back().size() == kChunk) chunks_.emplace_back().reserve(kChunk);
  chunks_.back().push_back(std::move(info));
}

std::vector<VmInfo> VmListBuilder::take() {
  std::size_t total = 0;
  for (const auto& chunk : chunks_) total += chunk.size();
  std::vector<VmInfo> all;
  all.reserve(total);
  for (auto& chunk : chunks_) {
    std::move(chunk.begin(), chunk.end(), std::back_inserter(all));
    // Calling clear() on the chunk would keep its capacity, and with it the mapping.
    decltype(chunks_)::value_type().swap(chunk);  // unmapped here, before the next is moved
  }
  chunks_.clear();
  return all;
}

}  // namespace vcenter
