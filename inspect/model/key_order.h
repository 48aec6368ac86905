#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentrel::inspect {

// The most runs that VisitInKeyOrder merges: beyond them a table is in no order worth keeping, and a sort
// serves it better.
constexpr std::size_t MaxMergedRuns = 256;

// Calls `visit(row)` for each row of [0, size) that `take(row)` keeps, in order of `key(row)` (a 64-bit
// number), ties by row, when the kept rows stand in at most MaxMergedRuns runs in which the key never
// falls; and returns false, having visited nothing, when they stand in more. A cache's rows are written
// in a few such runs (a table that wrapped round its area, or one appended in pieces): merging them reads
// each row twice in the order it lies, where a sort of all rows by their keys reads them at random, which
// made the check grow faster than the rows.
template <typename Take, typename Key, typename Visit>
bool VisitInKeyOrder(std::size_t size, const Take& take, const Key& key, const Visit& visit) {
  struct Run {
    std::uint64_t key;  // of the row below
    std::size_t row;    // the run's next kept row
    std::size_t end;
  };
  std::vector<Run> runs;
  std::size_t start = 0;
  bool any = false;
  std::uint64_t last = 0;
  for (std::size_t row = 0; row < size; ++row) {
    if (!take(row)) continue;
    const std::uint64_t value = key(row);
    if (any && value < last) {
      if (runs.size() + 2 > MaxMergedRuns) return false;  // this run closed and the next
      runs.push_back({0, start, row});
      start = row;
    }
    any = true;
    last = value;
  }
  if (!any) return true;
  if (runs.empty()) {
    for (std::size_t row = 0; row < size; ++row) {
      if (take(row)) visit(row);
    }
    return true;
  }
  runs.push_back({0, start, size});
  // Each run's next kept row at its head, the smallest head at the top of the heap.
  const auto advance = [&](Run& run) {
    while (run.row < run.end && !take(run.row)) ++run.row;
    if (run.row < run.end) run.key = key(run.row);
    return run.row < run.end;
  };
  const auto later = [](const Run& a, const Run& b) { return a.key > b.key || (a.key == b.key && a.row > b.row); };
  std::erase_if(runs, [&](Run& run) { return !advance(run); });
  // A few runs are looked through for the smallest head, which costs less than keeping a heap of them.
  constexpr std::size_t FewRuns = 8;
  while (!runs.empty() && runs.size() <= FewRuns) {
    std::size_t smallest = 0;
    for (std::size_t r = 1; r < runs.size(); ++r) {
      if (later(runs[smallest], runs[r])) smallest = r;
    }
    Run& next = runs[smallest];
    visit(next.row);
    ++next.row;
    if (!advance(next)) runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(smallest));
  }
  std::make_heap(runs.begin(), runs.end(), later);
  while (!runs.empty()) {
    std::pop_heap(runs.begin(), runs.end(), later);
    Run& next = runs.back();
    visit(next.row);
    ++next.row;
    if (advance(next)) {
      std::push_heap(runs.begin(), runs.end(), later);
    } else {
      runs.pop_back();
    }
  }
  return true;
}

}  // namespace zentrel::inspect
