/*
 * Turns the rows of both indexes into two strings of digits, one digit for each cell of a block
 * map. MapDiff first finds how far the blocks reach on either side and picks one scale for both
 * maps. It then marks every row as unchanged and marks the changed rows again with their own
 * kinds. Marks add up and never replace each other, so their order is free; SideMap::Cells settles
 * at the end which kind a cell shows.
 */
#include "inspect/diff/diff_map.h"

#include <algorithm>
#include <vector>

#include "inspect/model/block_ranges.h"

namespace zentrel::inspect {
namespace {

// Each value is at once the position in DiffBlockKinds, the index into SideMap's counts and the
// digit in the result, so both lists must change together. A lower value wins a shared cell. Free
// is never marked: it is what remains.
enum Kind : std::size_t { Removed, Added, Resized, Moved, Renamed, Other, Unchanged, Index, Free };

// A row with several changes gets one kind, the first that matches: moved and resized gives
// Resized, moved and renamed gives Moved.
Kind KindOfChange(unsigned changes) {
  if (changes & RowChange::Resized) return Resized;
  if (changes & RowChange::Moved) return Moved;
  if (changes & RowChange::Renamed) return Renamed;
  return Other;
}

// The blocks of each row of one side, as views: entries hold none without a block size.
struct SideRanges {
  explicit SideRanges(const CacheIndex& index)
      : entries(index.entries, std::max<std::uint32_t>(index.header.blockSize(), 1)),
        extents(index.extents),
        entriesHaveBlocks(index.header.blockSize() != 0) {}
  EntryBlockRanges entries;
  ExtentBlockRanges extents;
  bool entriesHaveBlocks;
};

// One map: for each kind, how many runs of it each cell holds, summed from the differences that each run
// adds at its first cell and takes away after its last.
class SideMap {
 public:
  SideMap(std::size_t cells, std::uint64_t blocksPerCell)
      : blocksPerCell_(blocksPerCell), starts_(DiffBlockKinds.size(), std::vector<std::int64_t>(cells + 1, 0)) {}

  // Costs two updates however long the run is. With 4 blocks a cell, blocks 6 to 10 touch cells 1
  // and 2: slot 1 goes up and slot 3 goes down.
  void Mark(Kind kind, const BlockRange& range) {
    // An empty range has no last block, so end() - 1 below would not name one of its own.
    if (range.count == 0) return;
    std::vector<std::int64_t>& starts = starts_[kind];
    const std::size_t last = starts.size() - 2;
    const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(range.first / blocksPerCell_, last));
    const std::size_t to = static_cast<std::size_t>(std::min<std::uint64_t>((range.end() - 1) / blocksPerCell_, last));
    ++starts[from];
    --starts[to + 1];
  }

  std::string Cells() const {
    const std::size_t cells = starts_[0].size() - 1;
    std::string shown(cells, static_cast<char>('0' + Free));
    std::vector<std::int64_t> held(DiffBlockKinds.size(), 0);
    for (std::size_t cell = 0; cell < cells; ++cell) {
      bool found = false;
      for (std::size_t kind = 0; kind < Free; ++kind) {
        // Every kind's sum must advance in every cell, even after the cell's digit is found;
        // leaving the loop early would lose starts and ends that later cells depend on.
        held[kind] += starts_[kind][cell];
        if (!found && held[kind] > 0) {
          shown[cell] = static_cast<char>('0' + kind);
          found = true;
        }
      }
    }
    return shown;
  }

 private:
  std::uint64_t blocksPerCell_;
  std::vector<std::vector<std::int64_t>> starts_;
};

// The result is the end of the furthest run, one past its last block, and 0 for a side that holds
// no blocks.
std::uint64_t LastBlockOf(const DiffSide& side, const SideRanges& ranges) {
  std::uint64_t last = side.figures.indexAreaBlocks.value_or(0);
  if (ranges.entriesHaveBlocks) {
    for (std::size_t row = 0; row < ranges.entries.size(); ++row) last = std::max(last, ranges.entries[row].end());
  }
  for (std::size_t row = 0; row < ranges.extents.size(); ++row) last = std::max(last, ranges.extents[row].end());
  return last;
}

// Every row of the side as unchanged and its index area, over which the changed rows' kinds show.
void MarkSide(SideMap& map, const DiffSide& side, const SideRanges& ranges) {
  // An unknown index area becomes an empty range, which Mark ignores.
  map.Mark(Index, {0, side.figures.indexAreaBlocks.value_or(0)});
  if (ranges.entriesHaveBlocks) {
    for (std::size_t row = 0; row < ranges.entries.size(); ++row) map.Mark(Unchanged, ranges.entries[row]);
  }
  for (std::size_t row = 0; row < ranges.extents.size(); ++row) map.Mark(Unchanged, ranges.extents[row]);
}

template <typename Ranges>
void MarkChanges(SideMap& older, SideMap& newer, const ChangedRows& rows, const Ranges& oldRanges,
                 const Ranges& newRanges, bool oldHaveBlocks, bool newHaveBlocks) {
  rows.ForEach([&](RowDifference::Kind kind, std::uint32_t oldRow, std::uint32_t newRow, unsigned changes) {
    // The test of the kind also keeps RowMatch::None, which stands for the missing side, from
    // being used as a row number.
    if (kind != RowDifference::Kind::Added && oldHaveBlocks) {
      older.Mark(kind == RowDifference::Kind::Removed ? Removed : KindOfChange(changes), oldRanges[oldRow]);
    }
    if (kind != RowDifference::Kind::Removed && newHaveBlocks) {
      newer.Mark(kind == RowDifference::Kind::Added ? Added : KindOfChange(changes), newRanges[newRow]);
    }
  });
}

}  // namespace

DiffMaps MapDiff(const DiffReport& report, const ChangedRows& entries, const ChangedRows& extents,
                 std::size_t maxCells) {
  const SideRanges oldRanges(report.older.index);
  const SideRanges newRanges(report.newer.index);
  DiffMaps maps;
  maps.lastBlock =
      std::max<std::uint64_t>({1, LastBlockOf(report.older, oldRanges), LastBlockOf(report.newer, newRanges)});
  // Rounded up, so that the cells never exceed maxCells, which must not be 0. For 5000 blocks and
  // 1536 cells this gives 4 blocks a cell, and 1250 cells.
  maps.blocksPerCell = (maps.lastBlock + maxCells - 1) / maxCells;
  const std::size_t cells = static_cast<std::size_t>((maps.lastBlock + maps.blocksPerCell - 1) / maps.blocksPerCell);
  SideMap older(cells, maps.blocksPerCell);
  SideMap newer(cells, maps.blocksPerCell);
  MarkSide(older, report.older, oldRanges);
  MarkSide(newer, report.newer, newRanges);
  MarkChanges(older, newer, entries, oldRanges.entries, newRanges.entries, oldRanges.entriesHaveBlocks,
              newRanges.entriesHaveBlocks);
  // Extents are counted in blocks themselves, so they can be drawn without a block size.
  MarkChanges(older, newer, extents, oldRanges.extents, newRanges.extents, true, true);
  maps.older = older.Cells();
  maps.newer = newer.Cells();
  return maps;
}

}  // namespace zentrel::inspect
