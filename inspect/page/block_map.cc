#include "inspect/page/block_map.h"

#include <algorithm>
#include <numeric>

#include "index/format.h"
#include "inspect/model/key_order.h"
#include "inspect/page/shared_blocks.h"

namespace zentrel::inspect {
namespace {

// Positions in BlockKinds.
constexpr std::size_t OverlapKind = 0, TrimKind = 1, EntryKind = 2, ExtentKind = 3, IndexKind = 4, GrowthKind = 5,
                      BeyondKind = 6, FreeKind = 7;

// For each kind, how many of its runs touch each cell, kept as differences while the runs are added.
class CellCounts {
 public:
  CellCounts(std::uint64_t blocksPerCell, std::size_t cells) : per_(blocksPerCell), cells_(cells) {
    for (auto& counts : counts_) counts.assign(cells + 1, 0);
  }

  void Add(std::size_t kind, std::uint64_t first, std::uint64_t end) {
    if (first >= end) return;
    counts_[kind][static_cast<std::size_t>(first / per_)] += 1;
    counts_[kind][static_cast<std::size_t>((end - 1) / per_) + 1] -= 1;
  }
  template <typename Ranges>
  void Add(std::size_t kind, const Ranges& ranges) {
    for (std::size_t i = 0; i < ranges.size(); ++i) Add(kind, ranges[i].first, ranges[i].end());
  }

  std::string Kinds() {
    for (auto& counts : counts_) std::partial_sum(counts.begin(), counts.end(), counts.begin());
    std::string cells(cells_, static_cast<char>('0' + FreeKind));
    for (std::size_t cell = 0; cell < cells_; ++cell) {
      for (std::size_t kind = 0; kind < FreeKind; ++kind) {
        if (counts_[kind][cell] > 0) {
          cells[cell] = static_cast<char>('0' + kind);
          break;
        }
      }
    }
    return cells;
  }

 private:
  std::uint64_t per_;
  std::size_t cells_;
  std::array<std::vector<std::int64_t>, FreeKind> counts_;
};

// The entries' blocks, worked out as they are asked for; none when the block size is 0, since nothing then
// says how many blocks an entry takes.
class KnownEntryBlocks {
 public:
  explicit KnownEntryBlocks(const CacheIndex& index)
      : known_(index.header.blockSize() != 0), ranges_(index.entries, known_ ? index.header.blockSize() : 1) {}
  std::size_t size() const { return known_ ? ranges_.size() : 0; }
  BlockRange operator[](std::size_t row) const { return ranges_[row]; }

 private:
  bool known_;
  EntryBlockRanges ranges_;
};

}  // namespace

BlockPlaces PlaceBlocks(const CacheIndex& index, const IndexFigures& figures, const SavePlan& plan,
                        const DataCheckScope& dataChecks) {
  BlockPlaces places;
  const std::uint32_t blockSize = index.header.blockSize();
  places.indexAreaBlocks = figures.indexAreaBlocks.value_or(0);
  places.grownAreaBlocks = !plan.refused && plan.areaGrows && blockSize != 0 ? BlocksFor(plan.areaBytesAfter, blockSize)
                                                                             : places.indexAreaBlocks;
  if (dataChecks.applies && figures.fileBytes) places.pastEndBlock = BlocksFor(*figures.fileBytes, blockSize);
  places.index = &index;
  // The rows' blocks are worked out where they are needed rather than kept: at a million entries a copy
  // of them costs 16 MB. Rows in block order, as a cache's mostly are, are swept as they stand.
  const KnownEntryBlocks entryRanges(index);
  const ExtentBlockRanges extents(index.extents);
  std::uint64_t rowsEnd = 0;
  for (std::size_t row = 0; row < entryRanges.size(); ++row) rowsEnd = std::max(rowsEnd, entryRanges[row].end());
  for (std::size_t row = 0; row < extents.size(); ++row) rowsEnd = std::max(rowsEnd, extents[row].end());
  if (InOrderOfFirstBlock(entryRanges) && InOrderOfFirstBlock(extents)) {
    places.shared = SharedBlocksOfSorted(entryRanges, extents);
  } else {
    // Each range in one word, its first block (below 2^32) above its count (an entry's as much), sorted as
    // plain numbers: the entries, then the extents. A few runs in block order are merged as they stand;
    // only a table in no order is copied into such words and sorted, at half the memory of the ranges.
    const std::size_t entries = entryRanges.size();
    const auto rangeOf = [&](std::size_t i) { return i < entries ? entryRanges[i] : extents[i - entries]; };
    const auto packed = [&](std::size_t i) {
      const BlockRange range = rangeOf(i);
      return range.first << 32 | range.count;
    };
    SharedBlockSweep sweep(entries + extents.size());
    const bool merged = VisitInKeyOrder(
        entries + extents.size(), [&](std::size_t i) { return rangeOf(i).count != 0; }, packed,
        [&](std::size_t i) { sweep.Add(rangeOf(i)); });
    if (!merged) {
      std::vector<std::uint64_t> words;
      words.reserve(entries + extents.size());
      for (std::size_t i = 0; i < entries + extents.size(); ++i) {
        if (rangeOf(i).count != 0) words.push_back(packed(i));
      }
      std::sort(words.begin(), words.end());
      for (const std::uint64_t range : words) sweep.Add({range >> 32, range & 0xFFFFFFFFu});
    }
    places.shared = sweep.Take();
  }

  // A removed row whole, a shortened one up to where it starts now.
  for (const EntryChange& change : plan.entries) {
    if (blockSize == 0) break;
    const BlockRange before = EntryBlocks(change.before, blockSize);
    const std::uint64_t end = change.after ? change.after->firstBlock : before.end();
    places.trimmed.push_back({before.first, end - before.first});
  }
  for (const ExtentChange& change : plan.extents) {
    const BlockRange before = ExtentBlocks(change.before);
    const std::uint64_t end = change.after ? change.after->firstBlock : before.end();
    places.trimmed.push_back({before.first, end - before.first});
  }

  std::uint64_t last =
      std::max<std::uint64_t>({1, figures.capacityBlocks.value_or(0), places.indexAreaBlocks, places.grownAreaBlocks});
  last = std::max(last, rowsEnd);
  if (places.pastEndBlock) last = std::max(last, *places.pastEndBlock + 1);
  places.lastBlock = last;
  return places;
}

BlockOverview OverviewOfBlocks(const BlockPlaces& places, std::size_t maxCells) {
  BlockOverview overview;
  const std::uint64_t span = places.lastBlock;
  overview.blocksPerCell = std::max<std::uint64_t>(1, (span + maxCells - 1) / maxCells);
  const auto cells = static_cast<std::size_t>((span + overview.blocksPerCell - 1) / overview.blocksPerCell);
  CellCounts counts(overview.blocksPerCell, cells);
  counts.Add(OverlapKind, places.shared);
  counts.Add(TrimKind, places.trimmed);
  counts.Add(EntryKind, KnownEntryBlocks(*places.index));
  counts.Add(ExtentKind, ExtentBlockRanges(places.index->extents));
  counts.Add(IndexKind, 0, places.indexAreaBlocks);
  counts.Add(GrowthKind, places.indexAreaBlocks, places.grownAreaBlocks);
  if (places.pastEndBlock) counts.Add(BeyondKind, *places.pastEndBlock, span);
  overview.cells = counts.Kinds();
  return overview;
}

}  // namespace zentrel::inspect
