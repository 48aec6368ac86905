#pragma once

#include <nlohmann/json.hpp>

#include "index/cache_index.h"
#include "inspect/index_figures.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// Every header byte, field by field, the unnamed bytes in hex, then where the header and each table lie
// in the file: for readers who need to account for each byte.
void WriteHeaderBytesText(TextOutput& out, const CacheIndex& index, const IndexFigures& figures);

// The same as the JSON member "layout": {"header": [spans], "tables": [spans]}.
nlohmann::ordered_json HeaderBytesJson(const CacheIndex& index, const IndexFigures& figures);

}  // namespace zentrel::inspect
