#pragma once

#include <cstddef>

#include "index/cache_index.h"
#include "text/json_row.h"

namespace zentrel::inspect {

// An entry's members: rowIndex, name, nameTerminated, firstBlock, byteLength, blocks, and nameUnits when
// the name's string could not carry every unit.
void AddEntryMembers(RowObject& object, const CacheIndex& index, std::size_t row);

// An extent's members: rowIndex, firstBlock, blockCount.
void AddExtentMembers(RowObject& object, const CacheIndex& index, std::size_t row);

}  // namespace zentrel::inspect
