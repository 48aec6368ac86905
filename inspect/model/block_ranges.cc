#include "inspect/model/block_ranges.h"

#include <algorithm>

#include "inspect/model/key_order.h"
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
  const auto occupies = [&ranges](std::size_t row) { return ranges[row].count != 0; };
  // Rows mostly stand in block order already, or in a few runs of it, which are merged as they stand.
  const bool merged = VisitInKeyOrder(
      ranges.size(), occupies, [&ranges](std::size_t row) { return ranges[row].first; },
      [&rows](std::size_t row) { rows.push_back(static_cast<std::uint32_t>(row)); });
  if (merged) return rows;
  for (std::size_t row = 0; row < ranges.size(); ++row) {
    if (occupies(row)) rows.push_back(static_cast<std::uint32_t>(row));
  }
  std::sort(rows.begin(), rows.end(), [&ranges](std::uint32_t a, std::uint32_t b) {
    const std::uint64_t first = ranges[a].first;
    const std::uint64_t other = ranges[b].first;
    return first < other || (first == other && a < b);
  });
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
  // A probe overlaps a target exactly when one of the targets that start before the probe's end reaches
  // past the probe's start; the one that reaches furthest (the first such by start) is its partner. The
  // probes are taken in order of their ends while the targets are swept by start, so that the furthest end
  // so far answers each probe as the sweep passes its end: the targets need no list of their own, which at
  // millions of rows cost two words a target and stayed in the heap after the check.
  std::vector<std::uint32_t> probesByEnd;
  probesByEnd.reserve(probes.size());
  const auto occupies = [&probes](std::size_t row) { return probes[row].count != 0; };
  const auto endOf = [&probes](std::size_t row) { return probes[row].end(); };
  const auto pushProbe = [&probesByEnd](std::size_t row) { probesByEnd.push_back(static_cast<std::uint32_t>(row)); };
  if (!VisitInKeyOrder(probes.size(), occupies, endOf, pushProbe)) {
    for (std::size_t row = 0; row < probes.size(); ++row) {
      if (occupies(row)) pushProbe(row);
    }
    std::sort(probesByEnd.begin(), probesByEnd.end(), [&endOf](std::uint32_t a, std::uint32_t b) {
      return endOf(a) < endOf(b) || (endOf(a) == endOf(b) && a < b);
    });
  }
  constexpr std::uint32_t NoPartner = 0xFFFFFFFF;  // no row has this number: counts are 32-bit
  std::vector<std::uint32_t> partner(probes.size(), NoPartner);
  std::size_t answered = 0;
  bool anyTarget = false;
  std::uint32_t furthest = 0;
  // Every probe that ends at or before `limit` has seen every target that starts before its end.
  const auto answerUpTo = [&](std::uint64_t limit) {
    for (; answered < probesByEnd.size() && endOf(probesByEnd[answered]) <= limit; ++answered) {
      const std::uint32_t probe = probesByEnd[answered];
      if (anyTarget && targets[furthest].end() > probes[probe].first) partner[probe] = furthest;
    }
  };
  const auto sweep = [&](std::size_t target) {
    answerUpTo(targets[target].first);
    if (!anyTarget || targets[target].end() > targets[furthest].end()) furthest = static_cast<std::uint32_t>(target);
    anyTarget = true;
  };
  const auto targetOccupies = [&targets](std::size_t row) { return targets[row].count != 0; };
  const auto firstOf = [&targets](std::size_t row) { return targets[row].first; };
  if (!VisitInKeyOrder(targets.size(), targetOccupies, firstOf, sweep)) {
    for (const std::uint32_t target : OccupyingRowsByStart(targets)) sweep(target);
  }
  answerUpTo(UINT64_MAX);
  std::vector<Overlap> overlaps;
  overlaps.reserve(static_cast<std::size_t>(
      std::count_if(partner.begin(), partner.end(), [](std::uint32_t other) { return other != NoPartner; })));
  for (std::size_t row = 0; row < probes.size(); ++row) {
    if (partner[row] != NoPartner) overlaps.push_back({static_cast<std::uint32_t>(row), partner[row]});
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
