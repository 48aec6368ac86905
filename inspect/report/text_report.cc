/*
 * Writes the text form of an index's entry and extent tables, of the scope of its data check, and
 * of the check's findings, straight to a TextOutput. Lines already written cannot be realigned, so
 * the table writer measures every column before it prints the headings. An empty table or list of
 * findings gets a line saying so.
 */
#include "inspect/report/text_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "inspect/model/block_ranges.h"
#include "inspect/model/column_table.h"
#include "text/name_text.h"
#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

// A figure in decimal digits, in `digits`.
std::string_view Figure(std::array<char, 24>& digits, std::uint64_t value) {
  // The view points into the caller's array and lasts until that array is written again. The
  // largest 64-bit value has 20 digits, so 24 characters are enough and the conversion cannot
  // fail.
  return {digits.data(), static_cast<std::size_t>(
                             std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr - digits.data())};
}

std::array<std::string, 3> ExtentCells(const CacheIndex& index, std::size_t row) {
  const BlockExtent& extent = index.extents[row];
  return {std::to_string(row), std::to_string(extent.firstBlock), std::to_string(extent.blockCount)};
}

}  // namespace

void WriteTablesText(TextOutput& out, const CacheIndex& index, const IndexFigures& figures) {
  // Checked before the tables are looked at, so that an unknown version reads as "not read" and
  // not as "none".
  if (!figures.knownVersion) {
    out << "  entries and extents: not read\n";
    return;
  }
  if (index.entries.empty()) {
    out << "  entries: none\n";
  } else {
    out << "  entries:\n";
    ColumnTable<4> table({"index", "first block", "length", "blocks"}, "name");
    // A column is as wide as its largest figure, whose digits are the most: the cells are not made twice.
    const std::uint32_t blockSize = index.header.blockSize();
    std::uint64_t firstBlocks = 0;
    std::uint64_t lengths = 0;
    std::uint64_t blocks = 0;
    for (const EntryRecord& entry : index.entries) {
      firstBlocks = std::max<std::uint64_t>(firstBlocks, entry.firstBlock);
      lengths = std::max<std::uint64_t>(lengths, entry.byteLength);
      // A block size of 0 gives no count in blocks; the column then shows "-", one character wide.
      if (blockSize != 0) blocks = std::max(blocks, EntryBlocks(entry, blockSize).count);
    }
    // One buffer for each figure column, because the four views of a row are in use together; a
    // shared buffer would overwrite the earlier cells.
    std::array<std::array<char, 24>, 4> digits;
    // The last row number is the largest: 1001 entries end at row 1000, four digits. The
    // subtraction cannot wrap, as the table is not empty here.
    table.Widen({Figure(digits[0], index.entries.size() - 1).size(), Figure(digits[1], firstBlocks).size(),
                 Figure(digits[2], lengths).size(), blockSize == 0 ? 1 : Figure(digits[3], blocks).size()});
    table.WriteHeadings(out);
    std::string line;
    for (std::size_t row = 0; row < index.entries.size() && !out.lost(); ++row) {
      const EntryRecord& entry = index.entries[row];
      line.clear();
      table.AppendCells(
          line, {Figure(digits[0], row), Figure(digits[1], entry.firstBlock), Figure(digits[2], entry.byteLength),
                 blockSize == 0 ? std::string_view("-") : Figure(digits[3], EntryBlocks(entry, blockSize).count)});
      line += "  ";
      // Names vary in length, so they come last, where nothing after them has to line up.
      AppendShownName(line, index.names[row]);
      line += '\n';
      out << line;
    }
  }
  if (index.extents.empty()) {
    out << "  extents: none\n";
  } else {
    out << "  extents:\n";
    ColumnTable<3> table({"index", "first block", "blocks"}, "");
    // The first pass only widens the columns and the second writes the same cells, so both must
    // use ExtentCells.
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
