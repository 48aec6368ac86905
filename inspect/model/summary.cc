#include "inspect/model/summary.h"

#include <limits>

#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

SummaryValue Number(std::string_view key, std::optional<std::uint64_t> value) { return {.key = key, .number = value}; }

SummaryValue Flag(std::string_view key, bool value) { return {.key = key, .isFlag = true, .flag = value}; }

// A figure of up to 128 bits, where a value is a 64-bit number at most: a larger one is not shown.
std::optional<std::uint64_t> Narrowed(const std::optional<Wide128>& value) {
  if (!value || *value > std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  return static_cast<std::uint64_t>(*value);
}

SummaryValue JsonOnly(SummaryValue value) {
  value.onPage = false;
  return value;
}

SummaryValue PageOnly(SummaryValue value) {
  value.inJson = false;
  return value;
}

std::vector<SummaryValue> HeaderValues(const IndexHeader& header, const IndexFigures& figures) {
  return {
      Number("version", figures.shortHeader ? IndexVersionShort : header.version()),
      Flag("shortHeader", figures.shortHeader),
      Flag("knownVersion", figures.knownVersion),
      Number("capacityBytes", header.capacityBytes()),
      Number("indexAreaBytes", header.indexAreaBytes()),
      Number("blockSize", header.blockSize()),
      Number("entryCount", header.entryCount()),
      Number("extentCount", header.extentCount()),
      Number("flags", header.flags()),
      Flag("saveInProgress", (header.flags() & FlagSaveInProgress) != 0),
      Number("saveCount", header.saveCount()),
      Number("usagePercent", header.usagePercent()),
  };
}

std::vector<SummaryValue> FigureValues(const IndexFigures& figures) {
  return {
      Number("indexAreaBlocks", figures.indexAreaBlocks),
      Number("capacityBlocks", figures.capacityBlocks),
      PageOnly(Number("headerBytes", figures.headerBytes)),
      JsonOnly(Number("entryDataBytes", figures.entryDataBytes)),
      JsonOnly(Number("entryBlocks", figures.entryBlocks)),
      JsonOnly(Number("entryBlockBytes", Narrowed(figures.entryBlockBytes))),
      JsonOnly(Number("extentBlocks", figures.extentBlocks)),
      JsonOnly(Number("extentBytes", Narrowed(figures.extentBytes))),
      JsonOnly(Number("entryPercent", figures.entryPercent)),
      Number("indexBytes", figures.indexBytes),
      JsonOnly(Number("fileBytes", figures.fileBytes)),
  };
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

std::vector<SummaryLine> Lines(const IndexHeader& header, const IndexFigures& figures) {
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

std::string_view FileKind(const IndexFigures& figures) {
  if (!figures.fileBytes) return "cache or extracted index (its length is unknown)";
  // A cache holds more than its index padded to a sector: its data.
  constexpr std::uint64_t Sector = 512;
  const std::uint64_t padded = (figures.indexBytes + Sector - 1) / Sector * Sector;
  return *figures.fileBytes > padded ? "cache" : "extracted index";
}

}  // namespace

Summary SummarizeIndex(const CacheIndex& index, const IndexFigures& figures) {
  return {.fileKind = FileKind(figures),
          .header = HeaderValues(index.header, figures),
          .figures = FigureValues(figures),
          .lines = Lines(index.header, figures)};
}

void WriteSummaryText(TextOutput& out, std::string_view shownPath, const Summary& summary) {
  out << shownPath << ": " << summary.fileKind << '\n';
  for (const SummaryLine& line : summary.lines) WriteSummaryLine(out, line.label, line.value);
}

void WriteSummaryLine(TextOutput& out, std::string_view label, std::string_view value) {
  constexpr std::size_t LabelWidth = 15;
  out << "  " << label << std::string(LabelWidth - label.size(), ' ') << value << '\n';
}

}  // namespace zentrel::inspect
