#pragma once

#include <string>
#include <string_view>

#include "inspect/diff/data_comparison.h"
#include "inspect/diff/index_diff.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// Everything that a report of a comparison tells.
struct DiffReport {
  std::string_view oldPath;
  std::string_view newPath;  // for a plan, what stands for the index a save would write
  bool plan = false;         // the new index is what a save of the old one would write
  DiffSide older;
  DiffSide newer;
  const IndexDiff& diff;
  const DataComparison* data = nullptr;  // when the data was asked for
};

// The line that opens the report: "3 entries added, 1 removed, 2 moved; header: save count 41 → 42,
// usage 3% → 6%", or "no differences"; `arrow` is the spaced arrow between the values (TextOutput::arrow).
std::string DiffSummary(const DiffReport& report, std::string_view arrow);

// For people: the summary, the two files, then (unless `summaryOnly`) each header field and each row that
// differs, one a line.
void WriteDiffText(TextOutput& out, const DiffReport& report, bool summaryOnly = false);

// The same as one JSON document (docs/schemas/zentrel-inspect-diff.schema.json), one row a line.
void WriteDiffJson(TextOutput& out, const DiffReport& report);

// The document of a comparison that could not be made: {"old": ..., "new": ..., "plan": ..., "error": ...}.
void WriteDiffJsonFailure(TextOutput& out, std::string_view oldPath, std::string_view newPath, bool plan,
                          std::string_view problem);

// The names of the flags set in a flags word: "FlagSaveInProgress", then "other bits 0x00000010" for bits
// that have no name; "none" for 0.
std::string FlagNames(std::uint32_t flags);

}  // namespace zentrel::inspect
