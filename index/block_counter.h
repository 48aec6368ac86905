#pragma once

#include <cstdint>

#include "index/wide128.h"

namespace zentrel {

// BlocksFor for 32-bit lengths, without a division each time: the passes over every entry (the usage
// figure, the trim, the summary, the check) count a million lengths in blocks of one size. A division by
// the block size is a multiplication by its reciprocal, ceil(2^64 / blockSize), kept in 64 bits: the high
// half of the product is the exact quotient for every 32-bit length and block size (Lemire, Kaser and
// Kurz, "Faster remainder by direct computation", 2019). A block size of 1 has no such reciprocal in 64
// bits and needs none.
class BlockCounter {
 public:
  // `blockSize` must not be 0.
  explicit BlockCounter(std::uint32_t blockSize)
      : blockSize_(blockSize), reciprocal_(blockSize > 1 ? UINT64_MAX / blockSize + 1 : 0) {}

  std::uint64_t blockSize() const { return blockSize_; }

  // The whole blocks that `bytes` occupy: BlocksFor(bytes, blockSize).
  std::uint64_t BlocksFor(std::uint32_t bytes) const {
    if (blockSize_ == 1) return bytes;
    const auto whole = static_cast<std::uint64_t>((static_cast<Wide128>(reciprocal_) * bytes) >> 64);
    return whole + (whole * blockSize_ != bytes ? 1 : 0);
  }

 private:
  std::uint64_t blockSize_;
  std::uint64_t reciprocal_;
};

}  // namespace zentrel
