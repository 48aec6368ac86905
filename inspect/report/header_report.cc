/*
 * Shows where a cache's header bytes and tables lie in its file, as aligned text or as JSON. Spans
 * say which bytes belong together, and a separate array of HeaderBytes bytes supplies their
 * content. Both span writers also serve a file of an unknown version, fed with unnamed spans and a
 * padded copy of what the file holds. Text tables go over their rows twice, first to widen the
 * columns and then to write them.
 */
#include "inspect/report/header_report.h"

#include <algorithm>
#include <string>

#include "inspect/model/column_table.h"
#include "inspect/model/header_layout.h"
#include "platform/hex.h"
#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

// "a0 a1 a2", the bytes in file order.
std::string HexBytes(const std::array<std::uint8_t, HeaderBytes>& bytes, const HeaderSpan& span,
                     std::string_view separator) {
  // No bounds are checked here: the span's offset plus its width must stay within HeaderBytes. The
  // separator goes between bytes only, so three bytes come out as "a0a1a2" when it is empty.
  std::string text;
  for (std::size_t i = 0; i < span.width; ++i) {
    const std::uint8_t byte = bytes[span.offset + i];
    if (i != 0) text += separator;
    AppendHex(text, byte, 2, HexLetters::Lower);
  }
  return text;
}

// Needs a span that has a value, which Described tests first. The decimal shows the whole value;
// the hex added for two of the fields shows its low 32 bits.
std::string ValueText(const HeaderSpan& span) {
  std::string text = std::to_string(*span.value);
  const auto value32 = static_cast<std::uint32_t>(*span.value);
  if (span.field == "version") text += " (" + Hex(value32) + ")";
  if (span.field == "flags") text += " (" + Hex(value32, 8) + ")";
  return text;
}

std::string Described(const std::array<std::uint8_t, HeaderBytes>& bytes, const HeaderSpan& span) {
  constexpr std::size_t FieldWidth = 16;
  std::string field = span.value ? std::string(span.field) : span.tableBytes ? "(tables)" : "-";
  // Pads to 16 characters, or to one past a longer name, so that a space always parts the name
  // from what follows: "version" is padded from 7 to 16, a name of 16 characters to 17.
  field.resize(std::max(field.size() + 1, FieldWidth), ' ');
  return field + (span.value ? ValueText(span) : HexBytes(bytes, span, " "));
}

void WriteSpansText(TextOutput& out, const std::vector<HeaderSpan>& spans,
                    const std::array<std::uint8_t, HeaderBytes>& stored) {
  ColumnTable<2> bytes({"offset", "width"}, "field           value");
  for (const HeaderSpan& span : spans) bytes.Widen({std::to_string(span.offset), std::to_string(span.width)});
  bytes.WriteHeadings(out);
  for (const HeaderSpan& span : spans) {
    bytes.WriteRow(out, {std::to_string(span.offset), std::to_string(span.width)}, Described(stored, span));
  }
}

nlohmann::ordered_json SpansJson(const std::vector<HeaderSpan>& spans,
                                 const std::array<std::uint8_t, HeaderBytes>& stored) {
  using Json = nlohmann::ordered_json;
  // Starts as an array so that no spans give [] and not null.
  Json header = Json::array();
  for (const HeaderSpan& span : spans) {
    Json row = {{"offset", span.offset}, {"width", span.width}};
    // "field" and "hex" are in every row, while "value" and "tableBytes" appear only where they
    // apply, so a reader must test for their presence.
    row["field"] = span.value ? Json(span.field) : Json(nullptr);
    if (span.value) row["value"] = *span.value;
    row["hex"] = HexBytes(stored, span, "");
    if (span.tableBytes) row["tableBytes"] = true;
    header.push_back(std::move(row));
  }
  return header;
}

// The bytes that a file of an unknown version holds of the first 132, for the functions that show them.
std::array<std::uint8_t, HeaderBytes> HeldBytes(std::span<const std::uint8_t> held) {
  // Bytes past what is held stay zero, and the array cannot tell them from real zeros; the callers
  // therefore pass held.size() to UnnamedSpans as well.
  std::array<std::uint8_t, HeaderBytes> bytes{};
  std::copy_n(held.begin(), std::min<std::size_t>(held.size(), HeaderBytes), bytes.begin());
  return bytes;
}

}  // namespace

void WriteHeaderBytesText(TextOutput& out, const CacheIndex& index, const IndexFigures& figures) {
  out << "  header bytes:\n";
  WriteSpansText(out, HeaderSpans(index, figures), StoredHeaderBytes(index, figures));
  if (figures.shortHeader) {
    out << "  (a short header ends at byte 63: bytes 64-131 are the tables' first bytes, which a save would\n"
           "  write back as header bytes)\n";
  }

  out << "  tables in the file:\n";
  const std::vector<TableSpan> tables = TableSpans(index, figures);
  ColumnTable<3> layout({"offset", "length", "rows"}, "part");
  // One function makes the cells for both passes, so the widths measured are those of the text
  // written.
  const auto cells = [](const TableSpan& span) -> ColumnTable<3>::Cells {
    return {std::to_string(span.offset), std::to_string(span.length), std::to_string(span.rows)};
  };
  for (const TableSpan& span : tables) layout.Widen(cells(span));
  layout.WriteHeadings(out);
  for (const TableSpan& span : tables) layout.WriteRow(out, cells(span), span.table);
  if (!figures.knownVersion) out << "  (the tables were not read: the version is unknown)\n";
  std::string end = "  the index ends at byte " + std::to_string(figures.indexBytes);
  if (figures.fileBytes) end += "; the file holds " + std::to_string(*figures.fileBytes) + " bytes";
  out << end << '\n';
}

nlohmann::ordered_json HeaderBytesJson(const CacheIndex& index, const IndexFigures& figures) {
  using Json = nlohmann::ordered_json;
  Json header = SpansJson(HeaderSpans(index, figures), StoredHeaderBytes(index, figures));
  Json tables = Json::array();
  for (const TableSpan& span : TableSpans(index, figures)) {
    tables.push_back({{"part", span.table}, {"offset", span.offset}, {"length", span.length}, {"rows", span.rows}});
  }
  return {{"header", std::move(header)}, {"tables", std::move(tables)}};
}

void WriteUnknownHeaderText(TextOutput& out, std::span<const std::uint8_t> held) {
  out << "  header bytes (the version is unknown, so no field is read):\n";
  WriteSpansText(out, UnnamedSpans(held.size()), HeldBytes(held));
}

nlohmann::ordered_json UnknownHeaderJson(std::span<const std::uint8_t> held) {
  // An explicit empty array keeps the "tables" member in place, as in HeaderBytesJson, though no
  // table was read.
  return {{"header", SpansJson(UnnamedSpans(held.size()), HeldBytes(held))},
          {"tables", nlohmann::ordered_json::array()}};
}

}  // namespace zentrel::inspect
