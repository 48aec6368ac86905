#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "inspect/model/index_check.h"
#include "inspect/model/index_figures.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// The entries (index, first block, length, blocks, name) and the extents as aligned columns.
void WriteTablesText(TextOutput& out, const CacheIndex& index, const IndexFigures& figures);

// Whether the rows were checked against the file's data, and why.
void WriteDataScopeText(TextOutput& out, const DataCheckScope& scope);

// The findings of a check, or that there are none.
void WriteFindingsText(TextOutput& out, const CheckedIndex& check);

}  // namespace zentrel::inspect
