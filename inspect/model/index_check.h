#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "inspect/model/block_ranges.h"
#include "inspect/model/index_figures.h"
#include "inspect/model/save_plan.h"

namespace zentrel::inspect {

enum class FindingKind : std::uint8_t {
  UnknownVersion,
  SaveInProgress,
  ZeroBlockSize,
  ZeroCapacity,
  IndexExceedsArea,
  SaveRefused,
  SaveGrowsArea,
  FileLengthUnknown,
  EntryInIndexArea,
  ExtentInIndexArea,
  EntriesOverlap,
  ExtentOverlapsEntry,
  ExtentsOverlap,
  EntryBeyondCapacity,
  ExtentBeyondCapacity,
  EntryOverlapsIndex,
  EntryBeyondEndOfFile,
  ExtentBeyondEndOfFile,
};

// The fixed name of a kind, for scripts: "entries-overlap".
std::string_view FindingKindName(FindingKind kind);

// One thing that a sound index does not have: its kind and the rows it is about. A hostile index can give
// several findings for every row, so a finding is kept this small; its sentence is made only when it is
// shown (CheckedIndex::Message).
struct Finding {
  static constexpr std::uint32_t NoRow = 0xFFFFFFFF;  // no row can have this number: counts are 32-bit
  FindingKind kind;
  std::uint32_t entry = NoRow;
  std::uint32_t extent = NoRow;
  std::uint32_t otherEntry = NoRow;
  std::uint32_t otherExtent = NoRow;
};

// The findings of a check in their order, kept as runs of one kind each: a run of findings about one row
// keeps only their rows (nothing but the first while they follow one another), a run of overlaps their
// pairs of rows, so that the millions a hostile index gives take 4 or 8 bytes each at most. A finding is made again,
// whole, when it is read.
class Findings {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Finding operator[](std::size_t i) const;
  // Whether any finding is of `kind`.
  bool Has(FindingKind kind) const;
  // Calls `each(kind, first, count)` for each run of findings of one kind, in their order: findings
  // [first, first + count) are of `kind`. A kind can have several runs.
  template <typename Each>
  void ForEachRun(Each each) const {
    for (const Run& run : runs_) each(run.kind, run.start, run.count);
  }

  // Calls `each(finding)` for each finding of the run that ForEachRun names by its `first`, in order: a
  // page writes millions of them, which the run looked up for each would cost a search apiece.
  template <typename Each>
  void ForEachInRun(std::size_t first, Each each) const {
    const Run& run = RunAt(first);
    for (std::size_t i = 0; i < run.count; ++i) each(run.At(i));
  }

  class Iterator {
   public:
    Iterator(const Findings& findings, std::size_t at) : findings_(&findings), at_(at) {}
    Finding operator*() const { return (*findings_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const Findings* findings_;
    std::size_t at_;
  };
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, size_}; }

  // A finding of `kind` about no row (the header's).
  void Add(FindingKind kind);
  // A finding of `kind` about `row`, named as `field` (Finding::entry or Finding::extent).
  void Add(FindingKind kind, std::uint32_t Finding::*field, std::uint32_t row);
  // A finding of `kind` about two rows.
  void Add(FindingKind kind, std::uint32_t Finding::*field, std::uint32_t row, std::uint32_t Finding::*otherField,
           std::uint32_t other);

  // A finding of `kind` for each overlap, its rows named as `field` and `otherField`: the list becomes the
  // findings' own, where a copy would hold the millions of a hostile index twice.
  void AddPairs(FindingKind kind, std::uint32_t Finding::*field, std::uint32_t Finding::*otherField,
                std::vector<Overlap> pairs);

  // Says that up to `count` findings of `kind` may come next: the run they start is made with room for
  // them all. Room that is never filled is never touched and costs no memory, where a run grown by doubling
  // holds its old rows and its new ones at once. Only the next run of `kind` takes it.
  void Expect(FindingKind kind, std::size_t count) { expected_ = {kind, count}; }

 private:
  struct Run {
    FindingKind kind;
    std::uint32_t Finding::*field = nullptr;  // none for the header's findings
    std::uint32_t Finding::*otherField = nullptr;
    std::size_t start = 0;  // the number of the run's first finding
    std::size_t count = 0;
    // A finding's row, for findings about one row; none while they are the rows from `firstRow` on, one
    // after another, as when every entry of a cut-off file lies past its end.
    std::vector<std::uint32_t> rows;
    std::uint64_t firstRow = 0;
    std::vector<Overlap> pairs;  // a finding's two rows, for findings about two

    // The run's finding `i`.
    Finding At(std::size_t i) const {
      Finding finding{.kind = kind};
      if (otherField != nullptr) {
        finding.*field = pairs[i].row;
        finding.*otherField = pairs[i].other;
      } else if (field != nullptr) {
        finding.*field = rows.empty() ? static_cast<std::uint32_t>(firstRow + i) : rows[i];
      }
      return finding;
    }
  };
  // The run that holds finding `i`.
  const Run& RunAt(std::size_t i) const;
  Run& RunFor(FindingKind kind, std::uint32_t Finding::*field, std::uint32_t Finding::*otherField);

  std::vector<Run> runs_;
  std::size_t size_ = 0;
  struct Expected {
    FindingKind kind;
    std::size_t count = 0;
  };
  std::optional<Expected> expected_;
};

// Whether the file holds the cache's data after its index, so that the rows can be checked against the
// file's end. An extracted index file holds its index alone (padded to a sector, or not even that): its
// entries' data was never in it.
struct DataCheckScope {
  bool applies = false;
  std::string reason;  // one sentence for people, either way
};
DataCheckScope ScopeOfDataChecks(const CacheIndex& index, const IndexFigures& figures);

// The findings of a check of one index, with what their sentences are made from.
struct CheckedIndex {
  const CacheIndex& index;
  const IndexFigures& figures;
  const SavePlan& plan;
  Findings findings;

  // One sentence for people: "entry 1 (blocks 100-103) overlaps entry 0 (blocks 99-101)".
  std::string Message(const Finding& finding) const;
  // The same appended to `out`.
  void AppendMessage(std::string& out, const Finding& finding) const;
};

// Everything about `index` that a sound index does not have: an unknown version, the save-in-progress
// flag, a zero block size or capacity, an index that runs past its area, a save (`plan`, of this index)
// that would grow the area or be refused, entries and extents that lie in the index area, overlap one
// another, or reach past the capacity, and, in a file that holds the cache's data, entries and extents
// that reach past its end and entries whose data overlaps the index as stored. Where the system does not
// tell the file's length and rows have data, those last checks cannot be made, and that is a finding too:
// the check fails closed. The findings about no row come first, then those about rows. No findings when the
// index is sound.
CheckedIndex CheckIndex(const CacheIndex& index, const IndexFigures& figures, const SavePlan& plan);

}  // namespace zentrel::inspect
