#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "index/cache_index.h"
#include "text/text_output.h"
#include "unpack/command_line.h"
#include "unpack/entry_plan.h"

namespace zentrel::unpack {

// What became of each planned entry, kept small: its status and which of the few fixed reasons it has in two
// bytes, the system's words only for the entries that have them.
class Outcomes {
 public:
  void resize(std::size_t count) { kept_.resize(count); }
  std::size_t size() const { return kept_.size(); }
  // The outcome of entry `i`, made whole again.
  EntryOutcome operator[](std::size_t i) const;
  void Set(std::size_t i, const EntryOutcome& outcome);

 private:
  struct Kept {
    EntryStatus status = EntryStatus::Listed;
    std::uint8_t reason = 0;  // 1 + its place in reasons_; 0 for none
  };
  std::vector<Kept> kept_;
  std::vector<std::string_view> reasons_;                // the fixed texts met so far
  std::unordered_map<std::size_t, EntryOutcome> whole_;  // those with the system's words, or past 255 texts
};

// What a run did, entry by entry, for the JSON manifest and the text report alike.
struct RunRecord {
  Mode mode = Mode::Extract;
  std::string cache;      // the cache's path, shown
  std::string directory;  // the output folder, shown; empty for -t
  NativePath directoryPath;
  EntryPlans plans;
  Outcomes outcomes;  // one per plan
  // -l: the selected rows, planned only as they are listed; every row of the index, with no vector of
  // them, when no pattern narrows the listing.
  std::vector<std::uint32_t> listed;
  bool listsEveryRow = false;
  std::vector<std::string> unmatched;  // patterns that selected nothing
  std::string error;                   // why the run ended before handling its entries; empty when it did not
};

// The status as the manifest names it: "listed", "left-alone"...
std::string_view StatusName(EntryStatus status);
// The same in words for a message: "left alone" for left-alone, the others as named.
std::string_view StatusWords(EntryStatus status);

// The manifest as one JSON document (UTF-8, indented by two spaces, a line end at its end):
// {"cache", "mode", "directory", "entries": [{"rowIndex", "name", ["nameUnits"], "firstBlock", "byteLength",
//  "path", "written", "renamed", "status", ["reason"]}], "counts": {status: n}, "unmatchedPatterns",
//  ["error"]}; "error" only for a run that failed as a whole, whose entries are then empty.
// Written entry by entry, so that a cache of a million entries, or of long names, needs no document of
// them all in memory; it stops once the output is lost.
void WriteManifestJson(TextOutput& out, const RunRecord& record, const CacheIndex& index);

// The same document written as the entries come: the members before "entries" at once, each entry as it
// is given, the rest at Finish. A listing gives its entries as it plans them, keeping no plan of them all.
class ManifestWriter {
 public:
  ManifestWriter(TextOutput& out, const RunRecord& record);
  // `plan` is one of `plans`.
  void Write(const PlannedEntry& plan, const EntryPlans& plans, const EntryOutcome& outcome, const CacheIndex& index);
  void Finish();

 private:
  TextOutput& out_;
  const RunRecord& record_;
  std::size_t written_ = 0;
  std::array<std::size_t, EntryStatusCount> counts_{};  // by EntryStatus
};

}  // namespace zentrel::unpack
