/*
 * Compares two loaded indexes and reports what changed from the older to the newer. CompareIndexes
 * runs the whole comparison: it takes the header first, then checks that both versions are known,
 * and goes on to the tables only if they are. Each table's rows are paired by the matching passes,
 * then CountRows walks the old rows, asks a callback for the change bits of each pair, stores them
 * per old row and totals them. The matching must come before the counting, because both the walk
 * and the shortcut for comparing names read its result.
 */
#include "inspect/diff/index_diff.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "index/coding.h"
#include "inspect/model/header_layout.h"
#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

// The older index's spans decide where fields lie, and both byte arrays are read at those offsets.
// The spans must come in ascending order, since each one closes the gap of unnamed bytes before
// it.
std::vector<HeaderDifference> CompareHeaders(const DiffSide& older, const DiffSide& newer) {
  const std::array<std::uint8_t, HeaderBytes> oldBytes = StoredHeaderBytes(older.index, older.figures);
  const std::array<std::uint8_t, HeaderBytes> newBytes = StoredHeaderBytes(newer.index, newer.figures);
  std::vector<HeaderDifference> differences;
  // The named fields, in the order of their offsets, and between them the runs of bytes that differ. A
  // short header ends at byte 63: what the loader holds after it is the tables' first bytes, compared as
  // the tables.
  const std::size_t headerEnd = std::min(older.figures.headerBytes, newer.figures.headerBytes);
  std::size_t unnamedFrom = 0;
  // Reports each stretch of differing bytes from `unnamedFrom` up to `to` as one entry. If bytes
  // 9, 10 and 12 differ in a gap from 8 to 16, the entries are offset 9 width 2 and offset 12
  // width 1.
  const auto addUnnamedRuns = [&](std::size_t to) {
    to = std::min(to, headerEnd);
    for (std::size_t at = unnamedFrom; at < to;) {
      if (oldBytes[at] == newBytes[at]) {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < to && oldBytes[end] != newBytes[end]) ++end;
      differences.push_back({.offset = at, .width = end - at});
      at = end;
    }
  };
  for (const HeaderSpan& span : HeaderSpans(older.index, older.figures)) {
    // A span without a value leaves `unnamedFrom` where it is, so its bytes are compared with the
    // next unnamed stretch.
    if (!span.value) continue;
    addUnnamedRuns(span.offset);
    // Set before the values are compared, so that a differing field is not reported a second time
    // as unnamed bytes.
    unnamedFrom = span.offset + span.width;
    const auto value = [&span](const std::array<std::uint8_t, HeaderBytes>& bytes) -> std::uint64_t {
      return span.width == 8 ? DecodeFixed64(&bytes[span.offset]) : DecodeFixed32(&bytes[span.offset]);
    };
    if (value(oldBytes) == value(newBytes)) continue;
    differences.push_back({.field = span.field,
                           .offset = span.offset,
                           .width = span.width,
                           .oldValue = value(oldBytes),
                           .newValue = value(newBytes)});
  }
  // The bytes after the last field; the lambda cuts the bound down to the shorter header.
  addUnnamedRuns(HeaderBytes);
  return differences;
}

// Nothing when the block size is 0. Two such results compare equal, so the byte length alone then
// decides whether a row was resized.
std::optional<std::uint64_t> Blocks(const CacheIndex& index, const EntryRecord& entry) {
  const std::uint32_t blockSize = index.header.blockSize();
  if (blockSize == 0) return std::nullopt;
  return BlocksFor(entry.byteLength, blockSize);
}

// Counts the rows of a table and keeps each matched row's changes in `changes`.
template <typename Changes>
RowCounts CountRows(const RowMatch& match, Changes changesOf, std::vector<std::uint8_t>& changes) {
  static_assert(RowChange::All <= 0xFF, "a row's changes are kept in a byte");
  RowCounts counts;
  // Removed rows keep this 0, so a reader must consult the match to tell them from unchanged ones.
  changes.assign(match.newOfOld.size(), 0);
  std::optional<std::uint32_t> lastOld;
  for (std::uint32_t row = 0; row < match.newOfOld.size(); ++row) {
    const std::uint32_t newRow = match.newOfOld[row];
    if (newRow == RowMatch::None) {
      ++counts.removed;
      continue;
    }
    changes[row] = static_cast<std::uint8_t>(changesOf(row, newRow));
    counts.CountChanges(changes[row]);
    // Only the first inversion is kept. With new rows 0, 5, 2, 3 for old rows 0 to 3, old row 2 is
    // reported against old row 1, because 2 is below 5.
    if (lastOld && !counts.inversion && newRow < match.newOfOld[*lastOld]) {
      counts.inversion = RowInversion{
          .oldRow = row, .newRow = newRow, .earlierOldRow = *lastOld, .earlierNewRow = match.newOfOld[*lastOld]};
    }
    // Against the furthest new row so far: a row that comes before it in the newer index is out of order.
    if (!lastOld || newRow > match.newOfOld[*lastOld]) lastOld = row;
  }
  for (const bool matched : match.newMatched) counts.added += matched ? 0 : 1;
  return counts;
}

// Why the tables cannot be compared, or nothing when they can.
std::optional<std::string> TablesUnread(const DiffSide& older, const DiffSide& newer) {
  const std::uint32_t oldVersion = older.index.header.version();
  const std::uint32_t newVersion = newer.index.header.version();
  const std::string unread = ", so its tables were not read";
  // Tested first, so that each single-sided message below can rely on the other version being
  // known.
  if (!older.figures.knownVersion && !newer.figures.knownVersion) {
    if (oldVersion == newVersion)
      return "both indexes have the unknown version " + Hex(oldVersion) + ", so their tables were not read";
    return "the versions " + Hex(oldVersion) + " and " + Hex(newVersion) + " are unknown, so no tables were read";
  }
  if (!older.figures.knownVersion) return "the old index's version " + Hex(oldVersion) + " is unknown" + unread;
  if (!newer.figures.knownVersion) return "the new index's version " + Hex(newVersion) + " is unknown" + unread;
  return std::nullopt;
}

// EntryChanges, told whether the two names' units are known to agree but for a terminating NUL: then they
// differ when their lengths do, and their units need not be read again.
unsigned EntryChangesOf(const CacheIndex& older, std::size_t oldRow, const CacheIndex& newer, std::size_t newRow,
                        bool namesAgree) {
  const EntryRecord& before = older.entries[oldRow];
  const EntryRecord& after = newer.entries[newRow];
  unsigned changes = 0;
  if (before.firstBlock != after.firstBlock) changes |= RowChange::Moved;
  // The block counts can differ at equal byte lengths when the two indexes have different block
  // sizes.
  if (before.byteLength != after.byteLength || Blocks(older, before) != Blocks(newer, after))
    changes |= RowChange::Resized;
  const std::u16string_view oldName = older.names[oldRow];
  const std::u16string_view newName = newer.names[newRow];
  // With names known to agree, "ab" stored with its NUL has 3 units and without it 2, so the
  // lengths alone show the change.
  if (namesAgree ? oldName.size() != newName.size() : !SameUnits(oldName, newName)) changes |= RowChange::Renamed;
  if (before.trimmedWords != after.trimmedWords) changes |= RowChange::TrimmedWords;
  if (before.preserved != after.preserved || older.leadWords[oldRow] != newer.leadWords[newRow] ||
      older.trailWords[oldRow] != newer.trailWords[newRow]) {
    changes |= RowChange::CarriedWords;
  }
  return changes;
}

}  // namespace

// A row counts once in `changed` and once under each of its kinds, so the kinds may add up to more
// than `changed`: a row both moved and renamed adds 1 to each of the three.
void RowCounts::CountChanges(unsigned changes) {
  if (changes == 0) return;
  ++changed;
  moved += (changes & RowChange::Moved) ? 1 : 0;
  resized += (changes & RowChange::Resized) ? 1 : 0;
  renamed += (changes & RowChange::Renamed) ? 1 : 0;
  trimmedWords += (changes & RowChange::TrimmedWords) ? 1 : 0;
  carriedWords += (changes & RowChange::CarriedWords) ? 1 : 0;
  dataChanged += (changes & RowChange::DataChanged) ? 1 : 0;
}

// Compares the names in full, so a caller need not know which pass matched the rows.
unsigned EntryChanges(const CacheIndex& older, std::size_t oldRow, const CacheIndex& newer, std::size_t newRow) {
  return EntryChangesOf(older, oldRow, newer, newRow, false);
}

// An extent shortened from the front gets both bits: first block 10 with 5 blocks against first
// block 12 with 3 both end at 15, yet start and count differ.
unsigned ExtentChanges(const CacheIndex& older, std::size_t oldRow, const CacheIndex& newer, std::size_t newRow) {
  const BlockExtent& before = older.extents[oldRow];
  const BlockExtent& after = newer.extents[newRow];
  unsigned changes = 0;
  if (before.firstBlock != after.firstBlock) changes |= RowChange::Moved;
  if (before.blockCount != after.blockCount) changes |= RowChange::Resized;
  return changes;
}

IndexDiff CompareIndexes(const DiffSide& older, const DiffSide& newer) {
  IndexDiff diff;
  diff.header = CompareHeaders(older, newer);
  // On this return the matches and counts stay empty, and `tablesCompared` being false keeps
  // Same() from reporting equality even when the headers agree.
  if (std::optional<std::string> unread = TablesUnread(older, newer)) {
    diff.tablesCompared = false;
    diff.tablesNotCompared = std::move(*unread);
    return diff;
  }
  diff.entries = MatchEntries(older.index, newer.index);
  diff.extents = MatchExtents(older.index, newer.index);
  diff.entryCounts = CountRows(
      diff.entries,
      [&](std::uint32_t oldRow, std::uint32_t newRow) {
        // `byName` is filled for entries alone, which is why the extents' callback below does
        // without it.
        return EntryChangesOf(older.index, oldRow, newer.index, newRow, diff.entries.byName[oldRow]);
      },
      diff.entryChanges);
  diff.extentCounts = CountRows(
      diff.extents,
      [&](std::uint32_t oldRow, std::uint32_t newRow) {
        return ExtentChanges(older.index, oldRow, newer.index, newRow);
      },
      diff.extentChanges);
  return diff;
}

}  // namespace zentrel::inspect
