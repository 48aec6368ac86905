#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "inspect/diff/index_diff.h"
#include "inspect/diff/row_matching.h"
#include "inspect/model/index_figures.h"
#include "platform/file.h"

namespace zentrel::inspect {

// One side of a comparison of the entries' data: the cache file, open, with the index loaded from it.
struct DataSide {
  DiffSide side;
  std::string_view shownPath;
  File* file = nullptr;  // nothing when the file was not kept open
};

// Where a matched entry's data stops being the same. Each entry's data is the `byteLength` bytes from its
// first block on, as far as its file holds them.
struct DataDifference {
  std::uint32_t oldRow = 0;
  std::uint32_t newRow = 0;
  std::uint64_t offset = 0;  // into the entry's data: the first byte that differs, or where one side's ends
  enum class Ending : std::uint8_t {
    BytesDiffer,  // both have a byte at `offset`, and they differ
    OldEnds,      // the old data ends at `offset`, the new goes on
    NewEnds,
  } ending = Ending::BytesDiffer;
  bool oldCut = false;  // the old file ends before the old entry's data does
  bool newCut = false;
};

struct DataComparison {
  bool compared = false;
  std::string reason;  // why not, when the data was not compared
  std::uint64_t entriesCompared = 0;
  std::vector<DataDifference> differences;  // in the order of the old rows
  std::string failure;                      // a read that failed: nothing can be said of the data
};

// Compares the data of every matched entry, as two streams read a piece at a time: an entry's data is
// never held whole. Only caches hold data (an extracted index file holds its index alone), so both files
// must be caches.
DataComparison CompareEntryData(const DataSide& older, const DataSide& newer, const RowMatch& entries);

// Counts the entries whose data differs among the changed ones.
void CountDataChanges(const DataComparison& data, const DiffSide& older, const DiffSide& newer, RowCounts& counts);

}  // namespace zentrel::inspect
