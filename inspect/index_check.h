#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "index/cache_index.h"
#include "inspect/index_figures.h"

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
};

// Everything about `index` that a sound index does not have: an unknown version, the save-in-progress
// flag, a zero block size or capacity, an index that runs past its area, and
// entries and extents that lie in the index area, overlap one another, or reach past the capacity. The
// header's findings come first, then those about rows. Nothing when the index is sound.
std::vector<Finding> CheckIndex(const CacheIndex& index, const IndexFigures& figures);

}  // namespace zentrel
