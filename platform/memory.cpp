// Huge pages through madvise, where the kernel offers them.
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace zanvel {

namespace {

// Mark the huge pages that lie wholly inside [data, data + bytes) for huge pages.
void AdviseHugePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  // Only advice: where the kernel has no huge pages to give, the block is used as it is.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace

void* AllocateHugePages(std::size_t bytes) {
  void* data = std::aligned_alloc(kHugePage, bytes);
  if (data != nullptr) AdviseHugePages(data, bytes);
  return data;
}

}  // namespace zanvel
