#include "inspect/report/text_report.h"

#include <algorithm>
#include <array>
#include <string>

#include "inspect/model/block_ranges.h"
#include "inspect/report/column_table.h"
#include "text/name_text.h"
#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

void Line(TextOutput& out, std::string_view label, std::string_view value) {
  constexpr std::size_t LabelWidth = 15;
  out << "  " << label << std::string(LabelWidth - label.size(), ' ') << value << '\n';
}

std::string VersionText(const IndexHeader& header, const IndexFigures& figures) {
  if (figures.shortHeader) return Hex(IndexVersionShort) + " (short header: the tables begin at offset 64)";
  if (!figures.knownVersion) return Hex(header.version()) + " (unknown: only the header was read)";
  return Hex(header.version()) + " (current)";
}

std::string FlagsText(std::uint32_t flags) {
  std::string text = Hex(flags, 8);
  if (flags == 0) return text + " (none)";
  text += " (";
  if (flags & FlagSaveInProgress) {
    text += "FlagSaveInProgress: the last save did not finish";
    if (flags != FlagSaveInProgress) text += "; ";
  }
  if (flags & ~FlagSaveInProgress) text += "other bits " + Hex(flags & ~FlagSaveInProgress, 8);
  return text + ")";
}

std::string UsageText(const IndexHeader& header, const IndexFigures& figures) {
  std::string text = std::to_string(header.usagePercent()) + "% as recorded by the last save";
  if (figures.entryPercent) text += "; the entries take " + std::to_string(*figures.entryPercent) + "% now";
  return text;
}

std::string EntryDataText(const IndexFigures& figures) {
  std::string text = ByteCount(figures.entryDataBytes);
  if (!figures.entryBlocks) return text + " (block size 0: blocks unknown)";
  return text + " in " + BlockCount(*figures.entryBlocks) + " of " + ByteCount(*figures.entryBlockBytes);
}

std::string ExtentText(const IndexFigures& figures) {
  std::string text = BlockCount(figures.extentBlocks);
  if (figures.extentBytes) text += " of " + ByteCount(*figures.extentBytes);
  return text;
}

std::string IndexSizeText(const IndexFigures& figures) {
  std::string text = ByteCount(figures.indexBytes) + " on disk";
  if (figures.fileBytes) text += "; the file holds " + ByteCount(*figures.fileBytes);
  return text;
}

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

std::vector<SummaryLine> SummaryLines(const CacheIndex& index, const IndexFigures& figures) {
  const IndexHeader& header = index.header;
  std::vector<SummaryLine> lines;
  lines.push_back({"version", VersionText(header, figures)});
  lines.push_back({"capacity", ByteCount(header.capacityBytes())});
  std::string area = ByteCount(header.indexAreaBytes());
  if (figures.indexAreaBlocks) area += ", " + BlockCount(*figures.indexAreaBlocks);
  lines.push_back({"index area", area});
  lines.push_back({"block size", ByteCount(header.blockSize())});
  const std::string unread = figures.knownVersion ? "" : " (not read)";
  lines.push_back({"entries", std::to_string(header.entryCount()) + unread});
  lines.push_back({"extents", std::to_string(header.extentCount()) + unread});
  lines.push_back({"flags", FlagsText(header.flags())});
  lines.push_back({"save count", std::to_string(header.saveCount())});
  lines.push_back({"usage", UsageText(header, figures)});
  if (figures.knownVersion) {
    lines.push_back({"entry data", EntryDataText(figures)});
    lines.push_back({"extent blocks", ExtentText(figures)});
  }
  lines.push_back({"index size", IndexSizeText(figures)});
  return lines;
}

void WriteSummaryText(TextOutput& out, std::string_view shownPath, const CacheIndex& index,
                      const IndexFigures& figures) {
  out << shownPath << '\n';
  for (const SummaryLine& line : SummaryLines(index, figures)) Line(out, line.label, line.value);
}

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
