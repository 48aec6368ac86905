#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "index/cache_index.h"
#include "inspect/index_figures.h"
#include "inspect/save_plan.h"

namespace zentrel {

// One thing that a sound index does not have.
struct Finding {
  std::string kind;     // a fixed name for scripts, such as "entries-overlap"
  std::string message;  // one sentence for people
  // The rows the finding is about, when it is about rows.
  std::optional<std::size_t> entry;
  std::optional<std::size_t> extent;
  std::optional<std::size_t> otherEntry;
  std::optional<std::size_t> otherExtent;
  // The rows a save would remove or shorten, when the finding is about a save.
  std::optional<TrimCounts> trims;
};

// Whether the file holds the cache's data after its index, so that the rows can be checked against the
// file's end. An extracted index file holds its index alone (padded to a sector, or not even that): its
// entries' data was never in it.
struct DataCheckScope {
  bool applies = false;
  std::string reason;  // one sentence for people, either way
};
DataCheckScope ScopeOfDataChecks(const CacheIndex& index, const IndexFigures& figures);

// Everything about `index` that a sound index does not have: an unknown version, the save-in-progress
// flag, a zero block size or capacity, an index that runs past its area, a save (`plan`, of this index)
// that would grow the area or be refused, entries and extents that lie in the index area, overlap one
// another, or reach past the capacity, and, in a file that holds the cache's data, entries and extents
// that reach past its end and entries whose data overlaps the index as stored. The header's findings come
// first, then those about rows. Nothing when the index is sound.
std::vector<Finding> CheckIndex(const CacheIndex& index, const IndexFigures& figures, const SavePlan& plan);

}  // namespace zentrel
