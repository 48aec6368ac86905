#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>

#include "index/cache_index.h"
#include "inspect/model/index_figures.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// Every header byte, field by field, the unnamed bytes in hex, then where the header and each table lie
// in the file: for readers who need to account for each byte.
void WriteHeaderBytesText(TextOutput& out, const CacheIndex& index, const IndexFigures& figures);

// The same as the JSON member "layout": {"header": [spans], "tables": [spans]}.
nlohmann::ordered_json HeaderBytesJson(const CacheIndex& index, const IndexFigures& figures);

// What --header shows of a file that holds no index this program reads (UnknownVersionOf): the bytes it
// holds of the first 132 (`held`), in hex, none of them read as a field; in JSON, "layout" with those
// spans (each "field" null) and no tables.
void WriteUnknownHeaderText(TextOutput& out, std::span<const std::uint8_t> held);
nlohmann::ordered_json UnknownHeaderJson(std::span<const std::uint8_t> held);

}  // namespace zentrel::inspect
