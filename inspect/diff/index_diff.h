#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "inspect/diff/row_matching.h"
#include "inspect/model/index_figures.h"

namespace zentrel::inspect {

// One index of a comparison, as loaded.
struct DiffSide {
  const CacheIndex& index;
  const IndexFigures& figures;
};

// A header field whose value differs, or a run of header bytes that no field names and that differ.
struct HeaderDifference {
  std::string_view field;  // as in the JSON header ("saveCount"); empty for unnamed bytes
  std::size_t offset = 0;
  std::size_t width = 0;
  std::uint64_t oldValue = 0;  // a field's values, as stored (a short header's version is 0x10016)
  std::uint64_t newValue = 0;
};

// How a matched row differs, as the bits of a set: RowChange::Moved | RowChange::Renamed.
struct RowChange {
  static constexpr unsigned Moved = 1u << 0;         // another first block
  static constexpr unsigned Resized = 1u << 1;       // another length in bytes or in blocks
  static constexpr unsigned Renamed = 1u << 2;       // other name units, the terminating NUL included
  static constexpr unsigned TrimmedWords = 1u << 3;  // the two words a save clears when it shortens the entry
  static constexpr unsigned CarriedWords = 1u << 4;  // the lead word, the trail word or the record's first 8 bytes
  static constexpr unsigned DataChanged = 1u << 5;   // other bytes of data (told by the data comparison alone)
  static constexpr unsigned All = (DataChanged << 1) - 1;
};

// The first two matched rows found standing the other way round in the newer index: `row` comes after
// `earlier` in the older one and before it in the newer one.
struct RowInversion {
  std::uint32_t oldRow = 0, newRow = 0;
  std::uint32_t earlierOldRow = 0, earlierNewRow = 0;
};

struct RowCounts {
  std::size_t added = 0;
  std::size_t removed = 0;
  std::size_t changed = 0;
  std::size_t moved = 0;
  std::size_t resized = 0;
  std::size_t renamed = 0;
  std::size_t trimmedWords = 0;
  std::size_t carriedWords = 0;
  std::size_t dataChanged = 0;
  std::optional<RowInversion> inversion;  // the rows' order differs

  // Counts a matched row's changes, which may be none.
  void CountChanges(unsigned changes);
  bool Any() const { return added != 0 || removed != 0 || changed != 0 || inversion; }
};

// What differs between two indexes: the header field by field and byte by byte, and the rows of both tables
// as matched (row_matching.h).
struct IndexDiff {
  std::vector<HeaderDifference> header;
  // An index of an unknown version has its header alone: its tables, unread, cannot be compared.
  bool tablesCompared = true;
  std::string tablesNotCompared;  // why not, for people
  RowMatch entries;
  RowMatch extents;
  RowCounts entryCounts;
  RowCounts extentCounts;
  // Per old row: how it differs from its match (RowChange bits without DataChanged), 0 when it is unmatched;
  // worked out once, as the rows are counted, for every writer that walks them again.
  std::vector<std::uint8_t> entryChanges;
  std::vector<std::uint8_t> extentChanges;

  bool Same() const { return header.empty() && tablesCompared && !entryCounts.Any() && !extentCounts.Any(); }
};

IndexDiff CompareIndexes(const DiffSide& older, const DiffSide& newer);

// How matched rows differ, without DataChanged.
unsigned EntryChanges(const CacheIndex& older, std::size_t oldRow, const CacheIndex& newer, std::size_t newRow);
unsigned ExtentChanges(const CacheIndex& older, std::size_t oldRow, const CacheIndex& newer, std::size_t newRow);

}  // namespace zentrel::inspect
