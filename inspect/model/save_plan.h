#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/cache_index.h"

namespace zentrel::inspect {

// A row that a save would remove, or shorten to `after`.
struct EntryChange {
  std::size_t row = 0;
  EntryRecord before{};
  std::optional<EntryRecord> after;  // nothing when the row is removed
};

struct ExtentChange {
  std::size_t row = 0;
  BlockExtent before{};
  std::optional<BlockExtent> after;
};

struct TrimCounts {
  std::size_t entriesRemoved = 0;
  std::size_t entriesShortened = 0;
  std::size_t extentsRemoved = 0;
  std::size_t extentsShortened = 0;
};

// What saving the index would do, as the store itself works it out: an extraction makes exactly this
// save, so the plan is what the extracted index will hold.
struct SavePlan {
  // The save would write nothing; `refusal` says why.
  bool refused = false;
  std::string refusal;

  std::uint64_t estimateBytes = 0;  // the index as a save counts it, rounded up to whole blocks
  std::uint32_t areaBytesBefore = 0;
  std::uint32_t areaBytesAfter = 0;  // the same as before unless the area grows
  bool areaGrows = false;

  std::vector<EntryChange> entries;  // in row order
  std::vector<ExtentChange> extents;
  TrimCounts counts;

  std::uint32_t usagePercentBefore = 0;          // as the header records it now
  std::optional<std::uint32_t> usagePercentNow;  // what the entries take before the save
  std::uint32_t usagePercentAfter = 0;           // what the save would record
  std::uint32_t entryCountAfter = 0;
  std::uint32_t extentCountAfter = 0;
  std::uint32_t saveCountAfter = 0;
};

// Tries the save's every step on `index` as the store does, without changing it or copying its tables.
SavePlan PlanSave(const CacheIndex& index);

}  // namespace zentrel::inspect
