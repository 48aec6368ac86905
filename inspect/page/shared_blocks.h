#pragma once

#include <vector>

#include "inspect/model/block_ranges.h"

namespace zentrel::inspect {

// The blocks that two or more of `ranges` hold, as runs in block order, each run as long as it can be:
// what the findings say pair by pair ("overlaps"), as the places on the map where it happens. Takes the
// ranges to sort them in place: a million of them are not copied again.
std::vector<BlockRange> SharedBlocks(std::vector<BlockRange> ranges);

}  // namespace zentrel::inspect
