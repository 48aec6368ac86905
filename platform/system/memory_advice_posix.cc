#include <sys/mman.h>

#include <cstdint>

#include "platform/memory_advice.h"

namespace zentrel {

void AdviseLargePages(void* memory, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Transparent huge pages cover whole, aligned ranges; the advice is given for those the memory holds.
  // Where the system's huge pages are off, or of another size, it is simply not taken.
  constexpr std::uintptr_t LargePage = LargePageBytes;
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t begin = (start + LargePage - 1) & ~(LargePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(LargePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)memory;
  (void)bytes;
#endif
}

}  // namespace zentrel
