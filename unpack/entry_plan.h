#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/cache_index.h"

namespace zentrel {

// One selected entry: where its data lies, the path inside the output folder it goes to, and why it cannot
// be recovered when it cannot.
struct PlannedEntry {
  std::uint32_t row = 0;
  std::uint32_t firstBlock = 0;
  std::uint32_t byteLength = 0;
  std::uint64_t offset = 0;               // firstBlock × blockSize, from the start of the file
  std::vector<std::u16string> path;       // folders, then the file; empty when the entry is skipped
  bool renamed = false;                   // the path is not the stored name
  std::string skipped;                    // why the entry is skipped; empty when it is not
};

// Plans the selected rows, in index order, so that which entry keeps a contested path does not depend on
// where the data lies. Data that `fileBytes` (when known) does not hold whole is skipped.
std::vector<PlannedEntry> PlanEntries(const CacheIndex& index, const std::vector<std::uint32_t>& rows,
                                      std::optional<std::uint64_t> fileBytes, bool foldCase);

// The plans' positions in the order their data lies in the file (ties in index order), for copying.
std::vector<std::size_t> InFileOrder(const std::vector<PlannedEntry>& plans);

enum class EntryStatus { Listed, Written, Tested, Kept, LeftAlone, Skipped, Failed };

struct EntryOutcome {
  EntryStatus status = EntryStatus::Listed;
  std::string reason;  // for every status but Listed, Written and Tested
};

}  // namespace zentrel
