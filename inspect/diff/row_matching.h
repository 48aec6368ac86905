#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "index/cache_index.h"

namespace zentrel::inspect {

// Whether two runs of units are the same, compared as bytes: the comparison of two u16string_views goes a
// unit at a time, to order them, where equality needs no order.
inline bool SameUnits(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), 2 * a.size()) == 0);
}

// Which row of the newer index each row of the older one is. A row matched to none was removed (old) or
// added (new); a matched pair may differ in every value, and its row numbers alone are no change.
struct RowMatch {
  // A table's rows are counted by a 32-bit header field, so row numbers stay below this.
  static constexpr std::uint32_t None = 0xFFFFFFFF;
  std::vector<std::uint32_t> newOfOld;  // per old row: its new row, or None
  std::vector<bool> newMatched;         // per new row: whether an old row is matched to it
  // Per old row of the entries (empty for extents): matched by a key that holds its name, so that the two
  // names' units agree, but perhaps for a terminating NUL that one of them lacks.
  std::vector<bool> byName;

  bool Matched(std::size_t oldRow) const { return newOfOld[oldRow] != None; }
};

// Entries are matched in passes, each over the rows that the passes before it left unmatched, pairing rows
// of equal keys in row order (the first such old row with the first such new row, and so on):
//   1. by name, where a name occurs once on each side (empty names take no part);
//   2. by every value: name, first block, length and the words carried through (rows that stayed as they
//      were; rows alike in all of them cannot be told apart but by their order);
//   3. by name and first block;
//   4. by name and the block where the data ends (a row that a save shortened keeps its end);
//   5. by first block and place: the same gap between rows matched so far (a renamed row);
//   6. by name and place (empty and repeated names that moved).
// Each pass takes time linear in the rows and names; no pass compares a row with more than a few others.
RowMatch MatchEntries(const CacheIndex& older, const CacheIndex& newer);

// Extents have no names: by first block and block count, then by first block (resized), then by the block
// where they end (shortened from the front).
RowMatch MatchExtents(const CacheIndex& older, const CacheIndex& newer);

}  // namespace zentrel::inspect
