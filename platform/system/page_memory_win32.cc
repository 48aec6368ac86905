#include <windows.h>

#include "platform/page_memory.h"

namespace zentrel {
namespace {

// Committed pages from the virtual memory manager are page-aligned and arrive zero-filled, as the transfer
// buffer expects. With no address given, committing reserves the range as well.
class VirtualPages final : public PageMemory {
 public:
  void* Obtain(std::size_t bytes) override { return ::VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_READWRITE); }
  void GiveBack(void* memory, std::size_t) override { ::VirtualFree(memory, 0, MEM_RELEASE); }
};

}  // namespace

PageMemory& SystemPageMemory() {
  static VirtualPages pages;
  return pages;
}

}  // namespace zentrel
