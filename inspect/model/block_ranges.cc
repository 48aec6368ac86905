#include "inspect/model/block_ranges.h"

#include <algorithm>

#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

// The rows of the ranges that hold at least one block, by first block (ties by row). Empty ranges take
// no blocks and so overlap nothing. Rows are below 2^32 (counts are 32-bit), so they are kept in 32 bits.
template <typename Ranges>
std::vector<std::uint32_t> OccupyingRowsByStart(const Ranges& ranges) {
  // Room for every row, of which the rows that take no blocks leave some untouched: no copy as it grows. The
  // ties go by row in the comparison itself, so that the sort needs no buffer of its own as a stable sort
  // would (as many bytes again).
  std::vector<std::uint32_t> rows;
  rows.reserve(ranges.size());
  for (std::size_t row = 0; row < ranges.size(); ++row) {
    if (ranges[row].count != 0) rows.push_back(static_cast<std::uint32_t>(row));
  }
  // Rows mostly stand in block order already, which one look tells before any sorting.
  const auto byFirst = [&ranges](std::uint32_t a, std::uint32_t b) {
    const std::uint64_t first = ranges[a].first;
    const std::uint64_t other = ranges[b].first;
    return first < other || (first == other && a < b);
  };
  if (!std::is_sorted(rows.begin(), rows.end(), byFirst)) std::sort(rows.begin(), rows.end(), byFirst);
  return rows;
}

void SortByRow(std::vector<Overlap>& overlaps) {
  std::sort(overlaps.begin(), overlaps.end(), [](const Overlap& a, const Overlap& b) { return a.row < b.row; });
}

}  // namespace

BlockRange EntryBlocks(const EntryRecord& entry, std::uint32_t blockSize) {
  return {entry.firstBlock, BlocksFor(entry.byteLength, blockSize)};
}

BlockRange ExtentBlocks(const BlockExtent& extent) { return {extent.firstBlock, extent.blockCount}; }

std::string DescribeBlocks(const BlockRange& range) {
  std::string out;
  AppendBlocks(out, range);
  return out;
}

void AppendBlocks(std::string& out, const BlockRange& range) {
  out += range.count == 0 ? "no blocks, at block " : range.count == 1 ? "block " : "blocks ";
  AppendDecimal(out, range.first);
  if (range.count > 1) {
    out += '-';
    AppendDecimal(out, range.end() - 1);
  }
}

template <typename Ranges>
std::vector<Overlap> OverlapsWithin(const Ranges& ranges) {
  // Sweeping by start, a range overlaps an earlier one exactly when it starts before the furthest end
  // seen so far; the range with that end is its partner.
  // At most one overlap a row: room for them all, so that the list is never copied as it grows (room never
  // filled is never touched).
  const std::vector<std::uint32_t> byStart = OccupyingRowsByStart(ranges);
  std::vector<Overlap> overlaps;
  overlaps.reserve(byStart.size());
  std::uint64_t furthestEnd = 0;
  std::uint32_t furthestRow = 0;
  for (const std::uint32_t row : byStart) {
    const BlockRange range = ranges[row];
    if (range.first < furthestEnd) overlaps.push_back({row, furthestRow});
    if (range.end() > furthestEnd) {
      furthestEnd = range.end();
      furthestRow = row;
    }
  }
  SortByRow(overlaps);
  return overlaps;
}

template <typename Probes, typename Targets>
std::vector<Overlap> OverlapsBetween(const Probes& probes, const Targets& targets) {
  // Targets by start, with the furthest end among each prefix: a probe overlaps a target exactly when
  // one of the targets that start before the probe's end reaches past the probe's start.
  const std::vector<std::uint32_t> byStart = OccupyingRowsByStart(targets);
  std::vector<std::uint32_t> furthestOfPrefix(byStart.size());
  for (std::size_t i = 0; i < byStart.size(); ++i) {
    const bool reachesFurther = i == 0 || targets[byStart[i]].end() > targets[furthestOfPrefix[i - 1]].end();
    furthestOfPrefix[i] = reachesFurther ? byStart[i] : furthestOfPrefix[i - 1];
  }
  std::vector<Overlap> overlaps;
  overlaps.reserve(probes.size());  // at most one a probe
  for (std::size_t row = 0; row < probes.size(); ++row) {
    const BlockRange probe = probes[row];
    if (probe.count == 0) continue;
    const auto startingBefore = std::partition_point(
        byStart.begin(), byStart.end(), [&](std::uint32_t target) { return targets[target].first < probe.end(); });
    if (startingBefore == byStart.begin()) continue;
    const std::uint32_t candidate = furthestOfPrefix[static_cast<std::size_t>(startingBefore - byStart.begin()) - 1];
    if (targets[candidate].end() > probe.first) overlaps.push_back({static_cast<std::uint32_t>(row), candidate});
  }
  return overlaps;
}

// The lists that the check and the tests give.
template std::vector<Overlap> OverlapsWithin(const std::vector<BlockRange>&);
template std::vector<Overlap> OverlapsWithin(const EntryBlockRanges&);
template std::vector<Overlap> OverlapsWithin(const ExtentBlockRanges&);
template std::vector<Overlap> OverlapsBetween(const std::vector<BlockRange>&, const std::vector<BlockRange>&);
template std::vector<Overlap> OverlapsBetween(const ExtentBlockRanges&, const EntryBlockRanges&);

}  // namespace zentrel::inspect
