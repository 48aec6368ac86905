#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "inspect/model/block_ranges.h"
#include "inspect/model/index_check.h"
#include "inspect/model/index_figures.h"
#include "inspect/model/save_plan.h"
#include "inspect/page/shared_blocks.h"

namespace zentrel::inspect {

// What a cell of the page's map of blocks shows: the first of these that any of its blocks holds.
inline constexpr std::array<std::string_view, 8> BlockKinds = {
    "overlap",  // blocks that two rows or more hold
    "trim",     // the part of a row that the next save removes or cuts off
    "entry",   "extent",
    "index",   // the index area
    "growth",  // the blocks that the next save grows the index area over
    "beyond",  // blocks wholly past the end of a file that holds the cache's data
    "free",
};

// The places on the map: where each kind of block lies, in blocks from block 0.
struct BlockPlaces {
  std::uint64_t indexAreaBlocks = 0;
  std::uint64_t grownAreaBlocks = 0;          // the index area after the next save
  std::optional<std::uint64_t> pastEndBlock;  // the first block wholly past the end of the file's data
  const CacheIndex* index = nullptr;          // the entries (none when the block size is 0) and extents
  BlockRuns shared;                           // SharedBlocks of entries and extents
  std::vector<BlockRange> trimmed;            // what the next save cuts away
  std::uint64_t lastBlock = 1;                // the map shows blocks [0, lastBlock): all of the above
};
BlockPlaces PlaceBlocks(const CacheIndex& index, const IndexFigures& figures, const SavePlan& plan,
                        const DataCheckScope& dataChecks);

// The whole map at a glance, as the page draws it before its script has the rows: `cells` holds for each
// cell the position of its kind in BlockKinds as a digit, each cell standing for `blocksPerCell` blocks
// (the last for what remains), at most `maxCells` cells.
struct BlockOverview {
  std::uint64_t blocksPerCell = 1;
  std::string cells;
};
BlockOverview OverviewOfBlocks(const BlockPlaces& places, std::size_t maxCells);

}  // namespace zentrel::inspect
