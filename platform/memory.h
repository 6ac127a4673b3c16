// Blocks of megabytes that are filled at once (a deep stack's values): where the system has
// them, backed by huge pages (2 MB on x86-64), so that filling hundreds of megabytes takes
// hundreds of page faults rather than hundreds of thousands.
#pragma once

#include <cstddef>

namespace zanvel {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// `bytes` (a multiple of kHugePage) aligned to a huge page and marked for huge pages; null
// when there is no memory. Freed with std::free: the C library's allocator counts it as its own.
void* AllocateHugePages(std::size_t bytes);

}  // namespace zanvel
