#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "index/cache_index.h"

namespace zentrel::inspect {

// A run of blocks, [first, first + count). Its end can pass 2^32 (a run that starts near the top of the
// block numbers), so it is kept in 64 bits.
struct BlockRange {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  std::uint64_t end() const { return first + count; }
};

// The blocks an entry occupies; `blockSize` must not be 0.
BlockRange EntryBlocks(const EntryRecord& entry, std::uint32_t blockSize);
BlockRange ExtentBlocks(const BlockExtent& extent);

// "block 7", "blocks 7-9", or "no blocks, at block 7".
std::string DescribeBlocks(const BlockRange& range);

// One range of a list that shares a block with another range.
struct Overlap {
  std::size_t row;
  std::size_t other;
  bool operator==(const Overlap&) const = default;
};

// Within one list: every range that shares a block with a range that starts before it (or at the same
// block, earlier in the list), paired with one such range. A run of n ranges on the same blocks gives
// n - 1 overlaps, not n^2. In the order of `row`.
std::vector<Overlap> OverlapsWithin(const std::vector<BlockRange>& ranges);

// Between two lists: every range of `probes` that shares a block with a range of `targets`, paired with
// one such range. In the order of `row`.
std::vector<Overlap> OverlapsBetween(const std::vector<BlockRange>& probes, const std::vector<BlockRange>& targets);

}  // namespace zentrel::inspect
