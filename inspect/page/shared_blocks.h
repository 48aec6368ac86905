#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "inspect/model/block_ranges.h"

namespace zentrel::inspect {

// The blocks that two or more of `ranges` hold, as runs in block order, each run as long as it can be:
// what the findings say pair by pair ("overlaps"), as the places on the map where it happens. Takes the
// ranges to sort them in place: a million of them are not copied again.
std::vector<BlockRange> SharedBlocks(std::vector<BlockRange> ranges);

// Runs of blocks in order, each kept in one 64-bit word, its first block above its count, where a
// BlockRange takes two: a cache whose rows overlap everywhere has a shared run for nearly every row, and the
// page holds them beside its findings. A run's first block is a row's, below 2^32; a run that starts higher
// or counts 2^32 blocks or more (rows that reach past block 2^32 and run together) is kept whole beside.
class BlockRuns {
 public:
  // Room for `count` runs, of which what is never filled is never touched.
  void reserve(std::size_t count) { words_.reserve(count); }
  std::size_t size() const { return words_.size(); }
  bool empty() const { return words_.empty(); }
  BlockRange operator[](std::size_t i) const {
    const std::uint64_t word = words_[i];
    if ((word & Wide) != Wide) return {word >> 32, word & Wide};
    const auto wide =
        std::lower_bound(wide_.begin(), wide_.end(), i, [](const WideRun& run, std::size_t at) { return run.at < at; });
    return wide->range;
  }
  BlockRange back() const { return (*this)[size() - 1]; }
  void push_back(const BlockRange& range) {
    words_.push_back(0);
    SetLast(range);
  }
  // The last run becomes `range`.
  void SetLast(const BlockRange& range) {
    const std::size_t at = words_.size() - 1;
    if (!wide_.empty() && wide_.back().at == at) wide_.pop_back();
    if (range.first < (std::uint64_t{1} << 32) && range.count < Wide) {
      words_.back() = range.first << 32 | range.count;
    } else {
      words_.back() = Wide;
      wide_.push_back({at, range});
    }
  }

 private:
  static constexpr std::uint64_t Wide = 0xFFFFFFFFu;  // a count field of all ones: the run is kept whole
  struct WideRun {
    std::size_t at;
    BlockRange range;
  };
  std::vector<std::uint64_t> words_;
  std::vector<WideRun> wide_;  // by position
};

// Builds SharedBlocks from ranges met in order of their first block (a range of no blocks is passed over),
// with room for `ranges` of them: each run starts at a range of its own.
class SharedBlockSweep {
 public:
  explicit SharedBlockSweep(std::size_t ranges) { shared_.reserve(ranges); }
  void Add(const BlockRange& range) {
    if (range.count == 0) return;
    // A block held twice is held by the range that starts later and by one that started before it, so it
    // lies between that later start and the furthest end seen before it.
    if (range.first < furthestEnd_) {
      const std::uint64_t end = range.end() < furthestEnd_ ? range.end() : furthestEnd_;
      const BlockRange last = shared_.empty() ? BlockRange{} : shared_.back();
      if (!shared_.empty() && range.first <= last.end()) {
        if (end > last.end()) shared_.SetLast({last.first, end - last.first});
      } else {
        shared_.push_back({range.first, end - range.first});
      }
    }
    if (range.end() > furthestEnd_) furthestEnd_ = range.end();
  }
  BlockRuns Take() { return std::move(shared_); }

 private:
  BlockRuns shared_;
  std::uint64_t furthestEnd_ = 0;
};

// SharedBlocks of two lists of ranges (views with size() and operator[]) that each stand in order of their
// first block, merged as they are read: no copy of either is made.
template <typename First, typename Second>
BlockRuns SharedBlocksOfSorted(const First& first, const Second& second) {
  SharedBlockSweep sweep(first.size() + second.size());
  std::size_t i = 0, j = 0;
  while (i < first.size() || j < second.size()) {
    if (j == second.size() || (i < first.size() && first[i].first <= second[j].first)) {
      sweep.Add(first[i++]);
    } else {
      sweep.Add(second[j++]);
    }
  }
  return sweep.Take();
}

// Whether the ranges stand in order of their first block.
template <typename Ranges>
bool InOrderOfFirstBlock(const Ranges& ranges) {
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first < ranges[i - 1].first) return false;
  }
  return true;
}

}  // namespace zentrel::inspect
