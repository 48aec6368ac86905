#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "inspect/model/index_figures.h"

namespace zentrel::inspect {

// One run of header bytes: a field the store interprets, or bytes it carries through without a name.
struct HeaderSpan {
  std::size_t offset = 0;
  std::size_t width = 0;
  std::string_view field;              // empty for bytes no field names
  std::optional<std::uint64_t> value;  // a named field's value, as stored
  bool tableBytes = false;             // past a short header: the first bytes of the tables
};

// Every one of the 132 header bytes, in order, each in exactly one span. Unnamed runs are split into
// spans of at most 16 bytes, so that each shows whole on a line. For a short-header index the spans after
// byte 63 hold the tables' first bytes, which a save writes back as header bytes; `version` shows the
// version stored, not the one the loader put in its place.
std::vector<HeaderSpan> HeaderSpans(const CacheIndex& index, const IndexFigures& figures);

// The first `bytes` bytes (at most 132) as runs of at most 16 bytes that no field names: a header of a
// version whose fields are unknown.
std::vector<HeaderSpan> UnnamedSpans(std::size_t bytes);

// The 132 header bytes as the file stores them: for a short-header index, with the version read in
// place of the one the loader put there.
std::array<std::uint8_t, HeaderBytes> StoredHeaderBytes(const CacheIndex& index, const IndexFigures& figures);

// Where one part of the index lies in the file, as stored.
struct TableSpan {
  std::string_view table;  // "header", "leadWords", "entries", "extents", "names", "trailWords"
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t rows = 0;
};

// The header and the five tables, back to back from offset 0. The header alone when the tables were not
// read (an unknown version).
std::vector<TableSpan> TableSpans(const CacheIndex& index, const IndexFigures& figures);

}  // namespace zentrel::inspect
