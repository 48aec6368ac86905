#include "inspect/page/block_map.h"

#include <algorithm>
#include <numeric>

#include "index/format.h"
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
  void Add(std::size_t kind, const std::vector<BlockRange>& ranges) {
    for (const BlockRange& range : ranges) Add(kind, range.first, range.end());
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

}  // namespace

BlockPlaces PlaceBlocks(const CacheIndex& index, const IndexFigures& figures, const SavePlan& plan,
                        const DataCheckScope& dataChecks) {
  BlockPlaces places;
  const std::uint32_t blockSize = index.header.blockSize();
  places.indexAreaBlocks = figures.indexAreaBlocks.value_or(0);
  places.grownAreaBlocks = !plan.refused && plan.areaGrows && blockSize != 0 ? BlocksFor(plan.areaBytesAfter, blockSize)
                                                                             : places.indexAreaBlocks;
  if (dataChecks.applies && figures.fileBytes) places.pastEndBlock = BlocksFor(*figures.fileBytes, blockSize);
  if (blockSize != 0) {
    places.entries.reserve(index.entries.size());
    for (const EntryRecord& entry : index.entries) places.entries.push_back(EntryBlocks(entry, blockSize));
  }
  places.extents.reserve(index.extents.size());
  for (const BlockExtent& extent : index.extents) places.extents.push_back(ExtentBlocks(extent));

  std::vector<BlockRange> all = places.entries;
  all.insert(all.end(), places.extents.begin(), places.extents.end());
  places.shared = SharedBlocks(all);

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
  for (const BlockRange& range : all) last = std::max(last, range.end());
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
  counts.Add(EntryKind, places.entries);
  counts.Add(ExtentKind, places.extents);
  counts.Add(IndexKind, 0, places.indexAreaBlocks);
  counts.Add(GrowthKind, places.indexAreaBlocks, places.grownAreaBlocks);
  if (places.pastEndBlock) counts.Add(BeyondKind, *places.pastEndBlock, span);
  overview.cells = counts.Kinds();
  return overview;
}

}  // namespace zentrel::inspect
