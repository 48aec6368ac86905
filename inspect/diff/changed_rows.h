#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "inspect/diff/diff_rows.h"

namespace zentrel::inspect {

// The rows of one table that differ, worked out once and kept as a byte of RowChange bits per old row:
// the page walks them once for each of its columns and once for its map, and a million moved rows would
// otherwise be compared again each time, or kept as a million RowDifferences.
class ChangedRows {
 public:
  template <typename ChangesOf>
  ChangedRows(const RowMatch& match, const RowCounts& counts, ChangesOf changesOf,
              const std::vector<DataDifference>* differences)
      : match_(match), added_(counts.added), changes_(match.newOfOld.size(), 0) {
    static_assert(RowChange::All <= 0xFF, "a row's changes are kept in a byte");
    ForEachRowDifference(match, counts, changesOf, differences, [this](const RowDifference& row) {
      if (row.kind == RowDifference::Kind::Changed) changes_[row.oldRow] = static_cast<std::uint8_t>(row.changes);
      if (row.kind != RowDifference::Kind::Added) ++oldRowsListed_;
      return row.kind != RowDifference::Kind::Added;
    });
  }

  // The number of rows that differ.
  std::size_t size() const { return oldRowsListed_ + added_; }

  // Hands `visit(kind, oldRow, newRow, changes)` every row that differs, or the first `limit`, in the order
  // of ForEachRowDifference: the removed and changed ones in the order of the old rows, then the added ones.
  template <typename Visit>
  void ForEach(Visit visit, std::size_t limit = SIZE_MAX) const {
    std::size_t visited = 0;
    for (std::uint32_t row = 0; oldRowsListed_ != 0 && row < changes_.size() && visited < limit; ++row) {
      if (!match_.Matched(row)) {
        visit(RowDifference::Kind::Removed, row, RowMatch::None, 0u);
        ++visited;
      } else if (changes_[row] != 0) {
        visit(RowDifference::Kind::Changed, row, match_.newOfOld[row], unsigned{changes_[row]});
        ++visited;
      }
    }
    for (std::uint32_t row = 0; added_ != 0 && row < match_.newMatched.size() && visited < limit; ++row) {
      if (!match_.newMatched[row]) {
        visit(RowDifference::Kind::Added, RowMatch::None, row, 0u);
        ++visited;
      }
    }
  }

 private:
  const RowMatch& match_;
  std::size_t added_ = 0;
  std::size_t oldRowsListed_ = 0;
  std::vector<std::uint8_t> changes_;
};

// The rows of ChangedRows that a page writes: all of them, or the first `limit`.
struct ChangedRowsView {
  const ChangedRows& rows;
  std::size_t limit = SIZE_MAX;

  template <typename Visit>
  void ForEach(Visit visit) const {
    rows.ForEach(visit, limit);
  }
};

}  // namespace zentrel::inspect
