#include "inspect/page/shared_blocks.h"

#include <algorithm>

namespace zentrel::inspect {

std::vector<BlockRange> SharedBlocks(const std::vector<BlockRange>& ranges) {
  std::vector<BlockRange> byStart;
  byStart.reserve(ranges.size());
  for (const BlockRange& range : ranges) {
    if (range.count != 0) byStart.push_back(range);
  }
  std::sort(byStart.begin(), byStart.end(), [](const BlockRange& a, const BlockRange& b) { return a.first < b.first; });
  // Sweeping by start: a block held twice is held by the range that starts later and by one that started
  // before it, so it lies between that later start and the furthest end seen before it.
  std::vector<BlockRange> shared;
  std::uint64_t furthestEnd = 0;
  for (const BlockRange& range : byStart) {
    if (range.first < furthestEnd) {
      const std::uint64_t end = std::min(range.end(), furthestEnd);
      if (!shared.empty() && range.first <= shared.back().end()) {
        shared.back().count = std::max(shared.back().end(), end) - shared.back().first;
      } else {
        shared.push_back({range.first, end - range.first});
      }
    }
    furthestEnd = std::max(furthestEnd, range.end());
  }
  return shared;
}

}  // namespace zentrel::inspect
