#pragma once

#include <cstddef>

namespace zentrel {

// Whole pages of memory straight from the system's page allocator: committed, page-aligned, readable and
// writable, and zero-filled when obtained.
class PageMemory {
 public:
  virtual ~PageMemory() = default;

  // Null when the system cannot provide `bytes`.
  virtual void* Obtain(std::size_t bytes) = 0;

  // Gives back memory from Obtain, with the same byte count.
  virtual void GiveBack(void* memory, std::size_t bytes) = 0;
};

PageMemory& SystemPageMemory();

}  // namespace zentrel
