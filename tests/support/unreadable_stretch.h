#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/memory_file.h"

namespace zentrel::testing {

// A file that cannot deliver its bytes from `badFrom` up to `badTo`, as a disk with an unreadable stretch:
// a read that reaches them delivers the bytes before them and then fails, as the system file's read does
// when the system first reads short and then reports the fault. Bytes past the stretch read as usual.
class UnreadableStretch : public MemoryFile {
 public:
  UnreadableStretch(std::vector<std::uint8_t> content, std::uint64_t badFrom, std::uint64_t badTo = UINT64_MAX)
      : MemoryFile(std::move(content)), badFrom_(badFrom), badTo_(badTo) {}
  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override {
    const std::uint64_t end = std::min<std::uint64_t>(position + count, bytes.size());
    if (end <= badFrom_ || position >= badTo_) return MemoryFile::Read(destination, count, transferred);
    const std::uint64_t readable = position < badFrom_ ? badFrom_ - position : 0;
    MemoryFile::Read(destination, static_cast<std::uint32_t>(readable), transferred);
    return false;
  }

 private:
  std::uint64_t badFrom_;
  std::uint64_t badTo_;
};

}  // namespace zentrel::testing
