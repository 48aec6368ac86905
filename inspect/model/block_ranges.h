#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "index/block_counter.h"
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
// The same appended to `out`, for messages written by the million.
void AppendBlocks(std::string& out, const BlockRange& range);

// One range of a list that shares a block with another range.
struct Overlap {
  std::uint32_t row;  // rows are counted by 32-bit header fields: 8 bytes an overlap, of millions
  std::uint32_t other;
  bool operator==(const Overlap&) const = default;
};

// The blocks of every entry of a table, worked out as each is asked for rather than kept: a check of a
// million entries needs no second table of them.
class EntryBlockRanges {
 public:
  EntryBlockRanges(const Table<EntryRecord>& entries, std::uint32_t blockSize)
      : entries_(entries), blocks_(blockSize) {}
  std::size_t size() const { return entries_.size(); }
  BlockRange operator[](std::size_t row) const {
    return {entries_[row].firstBlock, blocks_.BlocksFor(entries_[row].byteLength)};
  }

 private:
  const Table<EntryRecord>& entries_;
  BlockCounter blocks_;
};

class ExtentBlockRanges {
 public:
  explicit ExtentBlockRanges(const Table<BlockExtent>& extents) : extents_(extents) {}
  std::size_t size() const { return extents_.size(); }
  BlockRange operator[](std::size_t row) const { return ExtentBlocks(extents_[row]); }

 private:
  const Table<BlockExtent>& extents_;
};

// Within one list (a vector of ranges or one of the views above): every range that shares a block with a
// range that starts before it (or at the same block, earlier in the list), paired with one such range. A
// run of n ranges on the same blocks gives n - 1 overlaps, not n^2. In the order of `row`.
template <typename Ranges>
std::vector<Overlap> OverlapsWithin(const Ranges& ranges);

// Between two lists: every range of `probes` that shares a block with a range of `targets`, paired with
// one such range. In the order of `row`.
template <typename Probes, typename Targets>
std::vector<Overlap> OverlapsBetween(const Probes& probes, const Targets& targets);

}  // namespace zentrel::inspect
