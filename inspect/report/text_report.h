#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "inspect/model/index_check.h"
#include "inspect/model/index_figures.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// The summary of a file's header and figures, a label and its value a line: "block size", "4096 bytes
// (4.0 KiB)".
struct SummaryLine {
  std::string_view label;
  std::string value;
};
std::vector<SummaryLine> SummaryLines(const CacheIndex& index, const IndexFigures& figures);

// The readable report of one file: its path, then the summary of its header and figures.
void WriteSummaryText(TextOutput& out, std::string_view shownPath, const CacheIndex& index,
                      const IndexFigures& figures);

// The entries (index, first block, length, blocks, name) and the extents as aligned columns.
void WriteTablesText(TextOutput& out, const CacheIndex& index, const IndexFigures& figures);

// Whether the rows were checked against the file's data, and why.
void WriteDataScopeText(TextOutput& out, const DataCheckScope& scope);

// The findings of a check, or that there are none.
void WriteFindingsText(TextOutput& out, const CheckedIndex& check);

}  // namespace zentrel::inspect
