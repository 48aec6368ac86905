#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "unpack/name_claims.h"

namespace zentrel::unpack {

// Why a selected entry is not recovered, if it is not.
enum class SkipReason : std::uint8_t { None, EmptyName, NoBlockSize, PastEndOfFile };

// One selected entry: where its data lies, the path inside the output folder it goes to, and why it cannot
// be recovered when it cannot. Kept small, since a cache can select millions: its first block is the
// index's, and a path of its own is kept only for the few entries that need one.
struct PlannedEntry {
  std::uint64_t offset = 0;  // firstBlock × blockSize, from the start of the file
  std::uint32_t row = 0;
  std::uint32_t byteLength = 0;  // the bytes to copy: the index's length, or what a cut entry has (partial)
  // The path inside the output folder, '/' between folders, when it is not the name proper itself (which
  // it is for most entries, and which is then not copied); see PlannedPath.
  std::unique_ptr<std::u16string> path;
  bool renamed = false;  // the path is not the stored name
  bool partial = false;  // the end of the file cuts the entry short: only its first byteLength bytes are there
  SkipReason skip = SkipReason::None;

  // Why the entry is skipped (a fixed text); empty when it is not.
  std::string_view skipped() const;
};

// Plans the selected rows, in index order, so that which entry keeps a contested path does not depend on
// where the data lies; each path is claimed in `claims`. Data that `fileBytes` (when known) does not hold
// whole is skipped, unless `partial` keeps what it has (some bytes before the end of the file); an entry of
// no bytes has all its data wherever it lies. Without `claims` (-p, whose data goes to no file) no entry
// has a path, and none is skipped for its name.
std::vector<PlannedEntry> PlanEntries(const CacheIndex& index, const std::vector<std::uint32_t>& rows,
                                      std::optional<std::uint64_t> fileBytes, NameClaims* claims, bool partial = false);

// The path inside the output folder that `plan` (not skipped) is written to.
std::u16string_view PlannedPath(const PlannedEntry& plan, const CacheIndex& index);

// The plans' positions in the order their data lies in the file (ties in index order), for copying.
std::vector<std::uint32_t> InFileOrder(const std::vector<PlannedEntry>& plans);

enum class EntryStatus : std::uint8_t { Listed, Written, Tested, Kept, LeftAlone, Skipped, Failed, Partial };
inline constexpr std::size_t EntryStatusCount = 8;

struct EntryOutcome {
  EntryStatus status = EntryStatus::Listed;
  std::string_view reason;   // a fixed text, for every status but Listed, Written and Tested
  std::string systemReason;  // the system's words for a read, write or close that failed, when it gave any

  // The reason and, after it, the system's words (or those words alone, for an outcome whose reason is
  // made for the entry).
  std::string Explained() const {
    if (reason.empty()) return systemReason;
    return systemReason.empty() ? std::string(reason) : std::string(reason) + ": " + systemReason;
  }
};

// What a partial plan's copy, whole as far as the file goes, came to: "N of M bytes" and why.
EntryOutcome PartialOutcome(const PlannedEntry& plan, const CacheIndex& index);

}  // namespace zentrel::unpack
