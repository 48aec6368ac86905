#include "inspect/page/shared_blocks.h"

#include <algorithm>

namespace zentrel::inspect {

namespace {

// Sorts the ranges by their first block. The entries of a cache mostly stand in block order already, and
// so do its extents, which follow them: two sorted runs are merged in linear time, and only ranges in
// another order are sorted whole (where the sort took a fifth of the page's time).
void SortByFirst(std::vector<BlockRange>& ranges) {
  const auto byFirst = [](const BlockRange& a, const BlockRange& b) { return a.first < b.first; };
  const auto descent = std::is_sorted_until(ranges.begin(), ranges.end(), byFirst);
  if (descent == ranges.end()) return;
  if (std::is_sorted(descent, ranges.end(), byFirst)) {
    std::inplace_merge(ranges.begin(), descent, ranges.end(), byFirst);
  } else {
    std::sort(ranges.begin(), ranges.end(), byFirst);
  }
}

}  // namespace

std::vector<BlockRange> SharedBlocks(std::vector<BlockRange> ranges) {
  std::vector<BlockRange> byStart = std::move(ranges);
  std::erase_if(byStart, [](const BlockRange& range) { return range.count == 0; });
  SortByFirst(byStart);
  SharedBlockSweep sweep(byStart.size());
  for (const BlockRange& range : byStart) sweep.Add(range);
  const BlockRuns shared = sweep.Take();
  std::vector<BlockRange> runs(shared.size());
  for (std::size_t i = 0; i < shared.size(); ++i) runs[i] = shared[i];
  return runs;
}

}  // namespace zentrel::inspect
