#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "inspect/index_figures.h"
#include "inspect/save_plan.h"

namespace zentrel {

enum class FindingKind : std::uint8_t {
  UnknownVersion,
  SaveInProgress,
  ZeroBlockSize,
  ZeroCapacity,
  IndexExceedsArea,
  SaveRefused,
  SaveGrowsArea,
  EntryInIndexArea,
  ExtentInIndexArea,
  EntriesOverlap,
  ExtentOverlapsEntry,
  ExtentsOverlap,
  EntryBeyondCapacity,
  ExtentBeyondCapacity,
  EntryOverlapsIndex,
  EntryBeyondEndOfFile,
  ExtentBeyondEndOfFile,
};

// The fixed name of a kind, for scripts: "entries-overlap".
std::string_view FindingKindName(FindingKind kind);

// One thing that a sound index does not have: its kind and the rows it is about. A hostile index can give
// several findings for every row, so a finding is kept this small; its sentence is made only when it is
// shown (CheckedIndex::Message).
struct Finding {
  static constexpr std::uint32_t NoRow = 0xFFFFFFFF;  // no row can have this number: counts are 32-bit
  FindingKind kind;
  std::uint32_t entry = NoRow;
  std::uint32_t extent = NoRow;
  std::uint32_t otherEntry = NoRow;
  std::uint32_t otherExtent = NoRow;
};

// Whether the file holds the cache's data after its index, so that the rows can be checked against the
// file's end. An extracted index file holds its index alone (padded to a sector, or not even that): its
// entries' data was never in it.
struct DataCheckScope {
  bool applies = false;
  std::string reason;  // one sentence for people, either way
};
DataCheckScope ScopeOfDataChecks(const CacheIndex& index, const IndexFigures& figures);

// The findings of a check of one index, with what their sentences are made from.
struct CheckedIndex {
  const CacheIndex& index;
  const IndexFigures& figures;
  const SavePlan& plan;
  std::deque<Finding> findings;  // grown without copying: a hostile index has millions

  // One sentence for people: "entry 1 (blocks 100-103) overlaps entry 0 (blocks 99-101)".
  std::string Message(const Finding& finding) const;
};

// Everything about `index` that a sound index does not have: an unknown version, the save-in-progress
// flag, a zero block size or capacity, an index that runs past its area, a save (`plan`, of this index)
// that would grow the area or be refused, entries and extents that lie in the index area, overlap one
// another, or reach past the capacity, and, in a file that holds the cache's data, entries and extents
// that reach past its end and entries whose data overlaps the index as stored. The header's findings come
// first, then those about rows. No findings when the index is sound.
CheckedIndex CheckIndex(const CacheIndex& index, const IndexFigures& figures, const SavePlan& plan);

}  // namespace zentrel
