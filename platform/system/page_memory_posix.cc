#include <sys/mman.h>

#include "platform/page_memory.h"

namespace zentrel {
namespace {

// Anonymous mappings are page-aligned and arrive zero-filled, as the transfer buffer expects.
class MappedPages final : public PageMemory {
 public:
  void* Obtain(std::size_t bytes) override {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
  }
  void GiveBack(void* memory, std::size_t bytes) override { ::munmap(memory, bytes); }
};

}  // namespace

PageMemory& SystemPageMemory() {
  static MappedPages pages;
  return pages;
}

}  // namespace zentrel
