#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index/cache_index.h"
#include "unpack/name_claims.h"

namespace zentrel::unpack {

// Why a selected entry is not recovered, if it is not.
enum class SkipReason : std::uint8_t { None, NoBlockSize, PastEndOfFile };

// One selected entry: where its data lies and why it cannot be recovered when it cannot, in 16 bytes,
// since a cache can select millions. Its name, first block and length are the index's; the path it goes to
// is its name, unless EntryPlans keeps another for it (the few entries whose names change).
struct PlannedEntry {
  // firstBlock × blockSize, from the start of the file; for a skipped entry, whose data is never read, the
  // reason it is skipped, above any offset that a first block and a block size of 32 bits can make.
  std::uint64_t offset = 0;
  std::uint32_t row = 0;
  std::uint32_t byteLength = 0;  // the bytes to copy: the index's length, or what a cut entry has (partial)

  SkipReason skip() const { return offset >= SkipMark ? static_cast<SkipReason>(offset - SkipMark) : SkipReason::None; }
  void Skip(SkipReason reason) { offset = SkipMark + static_cast<std::uint64_t>(reason); }
  // Why the entry is skipped (a fixed text); empty when it is not.
  std::string_view skipped() const;
  // The end of the file cuts the entry short: only its first byteLength bytes are there.
  bool partial(const CacheIndex& index) const {
    return skip() == SkipReason::None && byteLength < index.entries[row].byteLength;
  }

 private:
  // (2^32 - 1)^2 is below it.
  static constexpr std::uint64_t SkipMark = ~std::uint64_t{0} - 0xFF;
};
static_assert(sizeof(PlannedEntry) == 16);

// The plans of the selected entries, with the paths of those that are not written under their names:
// each such path kept once in one array of units, found by its row.
class EntryPlans {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  PlannedEntry& operator[](std::size_t i) { return entries_[i]; }
  const PlannedEntry& operator[](std::size_t i) const { return entries_[i]; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  void clear() { *this = EntryPlans(); }

  void Reserve(std::size_t count) { entries_.reserve(count); }
  void Add(const PlannedEntry& plan) { entries_.push_back(plan); }
  // Gives the entry of `row` the path `path` ('/' between folders) in place of its name.
  void SetPath(std::uint32_t row, std::u16string_view path);
  // Once every plan is made: the paths' units take no more room than they need.
  void Settle() { units_.shrink_to_fit(); }

  // The path inside the output folder that `plan` (not skipped) is written to.
  std::u16string_view PathOf(const PlannedEntry& plan, const CacheIndex& index) const;
  // The path is not the stored name.
  bool Renamed(const PlannedEntry& plan) const;

 private:
  std::vector<PlannedEntry> entries_;
  // The paths given in the order of their rows, as planning gives them: rowsWithPaths_[k]'s units are
  // units_[starts_[k], starts_[k + 1]) (the last up to the end of units_).
  std::vector<std::uint32_t> rowsWithPaths_;
  std::vector<std::uint64_t> starts_;
  std::u16string units_;
  // A path given out of row order (an entry that takes another name as it is written): few, if any.
  std::unordered_map<std::uint32_t, std::u16string> later_;
};

// Plans the selected rows, in index order, so that which entry keeps a contested path does not depend on
// where the data lies; each path is claimed in `claims`. Data that `fileBytes` (when known) does not hold
// whole is skipped, unless `partial` keeps what it has (some bytes before the end of the file); an entry of
// no bytes has all its data wherever it lies. Without `claims` (-p, whose data goes to no file) no entry
// has a path, and none is skipped for its name.
EntryPlans PlanEntries(const CacheIndex& index, const std::vector<std::uint32_t>& rows,
                       std::optional<std::uint64_t> fileBytes, NameClaims* claims, bool partial = false);

// The plans' positions in the order their data lies in the file (ties in index order), for copying; a
// skipped entry where its data would lie.
std::vector<std::uint32_t> InFileOrder(const EntryPlans& plans, const CacheIndex& index);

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
