#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "inspect/model/block_ranges.h"

namespace zentrel::inspect {

// The blocks that two or more of `ranges` hold, as runs in block order, each run as long as it can be:
// what the findings say pair by pair ("overlaps"), as the places on the map where it happens. Takes the
// ranges to sort them in place: a million of them are not copied again.
std::vector<BlockRange> SharedBlocks(std::vector<BlockRange> ranges);

// Builds SharedBlocks from ranges met in order of their first block (a range of no blocks is passed over).
class SharedBlockSweep {
 public:
  void Add(const BlockRange& range) {
    if (range.count == 0) return;
    // A block held twice is held by the range that starts later and by one that started before it, so it
    // lies between that later start and the furthest end seen before it.
    if (range.first < furthestEnd_) {
      const std::uint64_t end = range.end() < furthestEnd_ ? range.end() : furthestEnd_;
      if (!shared_.empty() && range.first <= shared_.back().end()) {
        if (end > shared_.back().end()) shared_.back().count = end - shared_.back().first;
      } else {
        shared_.push_back({range.first, end - range.first});
      }
    }
    if (range.end() > furthestEnd_) furthestEnd_ = range.end();
  }
  std::vector<BlockRange> Take() { return std::move(shared_); }

 private:
  std::vector<BlockRange> shared_;
  std::uint64_t furthestEnd_ = 0;
};

// SharedBlocks of two lists of ranges (views with size() and operator[]) that each stand in order of their
// first block, merged as they are read: no copy of either is made.
template <typename First, typename Second>
std::vector<BlockRange> SharedBlocksOfSorted(const First& first, const Second& second) {
  SharedBlockSweep sweep;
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
