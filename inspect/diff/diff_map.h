#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "inspect/diff/changed_rows.h"
#include "inspect/diff/diff_report.h"

namespace zentrel::inspect {

// What a cell of a map of the comparison shows: the first of these that any of its blocks holds, on the
// old index's map (whose rows can be removed) or the new one's (whose rows can be added).
inline constexpr std::array<std::string_view, 9> DiffBlockKinds = {
    "removed",    // a row of the old index that the new one does not have
    "added",      // a row of the new index that the old one did not have
    "resized",    // a matched row of another length (moved or not)
    "moved",      // a matched row at another first block
    "renamed",    // a matched entry of another name, in the same blocks
    "other",      // a matched row that differs in its other words (or its data)
    "unchanged",  // a row that is the same on both sides
    "index",      // the index area
    "free",
};

// Both maps of a comparison on one scale, so that a block stands in the same cell on either side: each
// cell stands for `blocksPerCell` blocks of [0, lastBlock) (the last for what remains), at most `maxCells`
// cells, and holds the position of its kind in DiffBlockKinds as a digit.
struct DiffMaps {
  std::uint64_t lastBlock = 1;
  std::uint64_t blocksPerCell = 1;
  std::string older;
  std::string newer;
};
DiffMaps MapDiff(const DiffReport& report, const ChangedRows& entries, const ChangedRows& extents,
                 std::size_t maxCells);

}  // namespace zentrel::inspect
