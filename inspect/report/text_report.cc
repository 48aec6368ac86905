#include "inspect/report/text_report.h"

#include <algorithm>
#include <array>
#include <string>

#include "inspect/model/block_ranges.h"
#include "inspect/model/column_table.h"
#include "text/name_text.h"
#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

std::array<std::string, 4> EntryCells(const CacheIndex& index, std::size_t row) {
  const EntryRecord& entry = index.entries[row];
  const std::uint32_t blockSize = index.header.blockSize();
  return {std::to_string(row), std::to_string(entry.firstBlock), std::to_string(entry.byteLength),
          blockSize == 0 ? std::string("-") : std::to_string(EntryBlocks(entry, blockSize).count)};
}

std::array<std::string, 3> ExtentCells(const CacheIndex& index, std::size_t row) {
  const BlockExtent& extent = index.extents[row];
  return {std::to_string(row), std::to_string(extent.firstBlock), std::to_string(extent.blockCount)};
}

}  // namespace

void WriteTablesText(TextOutput& out, const CacheIndex& index, const IndexFigures& figures) {
  if (!figures.knownVersion) {
    out << "  entries and extents: not read\n";
    return;
  }
  if (index.entries.empty()) {
    out << "  entries: none\n";
  } else {
    out << "  entries:\n";
    ColumnTable<4> table({"index", "first block", "length", "blocks"}, "name");
    for (std::size_t row = 0; row < index.entries.size(); ++row) table.Widen(EntryCells(index, row));
    table.WriteHeadings(out);
    for (std::size_t row = 0; row < index.entries.size(); ++row) {
      table.WriteRow(out, EntryCells(index, row), ShownName(index.names[row]));
    }
  }
  if (index.extents.empty()) {
    out << "  extents: none\n";
  } else {
    out << "  extents:\n";
    ColumnTable<3> table({"index", "first block", "blocks"}, "");
    for (std::size_t row = 0; row < index.extents.size(); ++row) table.Widen(ExtentCells(index, row));
    table.WriteHeadings(out);
    for (std::size_t row = 0; row < index.extents.size(); ++row) table.WriteRow(out, ExtentCells(index, row));
  }
}

void WriteDataScopeText(TextOutput& out, const DataCheckScope& scope) {
  out << "  data: " << (scope.applies ? "checked: " : "not checked: ") << scope.reason << '\n';
}

void WriteFindingsText(TextOutput& out, const CheckedIndex& check) {
  const Findings& findings = check.findings;
  if (findings.empty()) {
    out << "  check: sound, nothing found\n";
    return;
  }
  out << "  check: " << std::to_string(findings.size()) << (findings.size() == 1 ? " finding\n" : " findings\n");
  std::string line;
  for (const Finding& finding : findings) {
    if (out.lost()) return;
    line = "    ";
    check.AppendMessage(line, finding);
    line += '\n';
    out << line;
  }
}

}  // namespace zentrel::inspect
