#pragma once

#include <cstdint>

#include "inspect/diff/data_comparison.h"
#include "inspect/diff/index_diff.h"
#include "inspect/diff/row_matching.h"

namespace zentrel::inspect {

// One row of a table that differs between the two indexes.
struct RowDifference {
  enum class Kind { Removed, Changed, Added } kind = Kind::Changed;
  std::uint32_t oldRow = RowMatch::None;
  std::uint32_t newRow = RowMatch::None;
  unsigned changes = 0;                  // RowChange bits, for a changed row
  const DataDifference* data = nullptr;  // where its data differs, when it does
};

// Hands `visit` every row that differs: the removed and changed ones in the order of the old rows, then the
// added ones in the order of the new rows. `changesOf(oldRow, newRow)` tells how a matched pair differs;
// `differences` are the data differences, in the order of the old rows. Stops when `visit` returns false.
// `counts` are the table's (CompareIndexes): where they count no row removed, changed or added, the rows are
// not walked, which for two indexes alike would read every name of both again for nothing.
template <typename ChangesOf, typename Visit>
void ForEachRowDifference(const RowMatch& match, const RowCounts& counts, ChangesOf changesOf,
                          const std::vector<DataDifference>* differences, Visit visit) {
  std::size_t nextData = 0;
  const bool oldRowsDiffer = counts.removed != 0 || counts.changed != 0;
  for (std::uint32_t row = 0; oldRowsDiffer && row < match.newOfOld.size(); ++row) {
    if (!match.Matched(row)) {
      if (!visit(RowDifference{.kind = RowDifference::Kind::Removed, .oldRow = row})) return;
      continue;
    }
    RowDifference difference{
        .oldRow = row, .newRow = match.newOfOld[row], .changes = changesOf(row, match.newOfOld[row])};
    if (differences && nextData < differences->size() && (*differences)[nextData].oldRow == row) {
      difference.data = &(*differences)[nextData++];
      difference.changes |= RowChange::DataChanged;
    }
    if (difference.changes != 0 && !visit(difference)) return;
  }
  for (std::uint32_t row = 0; counts.added != 0 && row < match.newMatched.size(); ++row) {
    if (!match.newMatched[row] && !visit(RowDifference{.kind = RowDifference::Kind::Added, .newRow = row})) return;
  }
}

}  // namespace zentrel::inspect
