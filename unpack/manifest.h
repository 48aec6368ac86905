#pragma once

#include <string>
#include <vector>

#include "index/cache_index.h"
#include "text/text_output.h"
#include "unpack/command_line.h"
#include "unpack/entry_plan.h"

namespace zentrel::unpack {

// What a run did, entry by entry, for the JSON manifest and the text report alike.
struct RunRecord {
  Mode mode = Mode::Extract;
  std::string cache;      // the cache's path, shown
  std::string directory;  // the output folder, shown; empty for -t
  NativePath directoryPath;
  std::vector<PlannedEntry> plans;
  std::vector<EntryOutcome> outcomes;  // one per plan
  std::vector<std::string> unmatched;  // patterns that selected nothing
  std::string error;                   // why the run ended before handling its entries; empty when it did not
};

std::string_view StatusName(EntryStatus status);

// The manifest as one JSON document (UTF-8, indented by two spaces, a line end at its end):
// {"cache", "mode", "directory", "entries": [{"index", "name", ["nameUnits"], "firstBlock", "byteLength",
//  "path", "written", "renamed", "status", ["reason"]}], "counts": {status: n}, "unmatchedPatterns",
//  ["error"]}; "error" only for a run that failed as a whole, whose entries are then empty.
// Written entry by entry, so that a cache of a million entries, or of long names, needs no document of
// them all in memory; it stops once the output is lost.
void WriteManifestJson(TextOutput& out, const RunRecord& record, const CacheIndex& index);

}  // namespace zentrel::unpack
