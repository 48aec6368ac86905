#include "inspect/report/json_report.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "inspect/model/json_document.h"
#include "inspect/model/json_members.h"
#include "inspect/report/header_report.h"
#include "inspect/report/plan_report.h"

namespace zentrel::inspect {
namespace {

template <typename Number>
Json NumberOrNull(const std::optional<Number>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// JSON numbers here are unsigned 64-bit at most; a larger figure is null.
Json WideOrNull(const std::optional<Wide128>& value) {
  if (!value || *value > std::numeric_limits<std::uint64_t>::max()) return nullptr;
  return static_cast<std::uint64_t>(*value);
}

Json HeaderObject(const IndexHeader& header, const IndexFigures& figures) {
  return {
      {"version", figures.shortHeader ? IndexVersionShort : header.version()},
      {"shortHeader", figures.shortHeader},
      {"knownVersion", figures.knownVersion},
      {"capacityBytes", header.capacityBytes()},
      {"indexAreaBytes", header.indexAreaBytes()},
      {"blockSize", header.blockSize()},
      {"entryCount", header.entryCount()},
      {"extentCount", header.extentCount()},
      {"flags", header.flags()},
      {"saveInProgress", (header.flags() & FlagSaveInProgress) != 0},
      {"saveCount", header.saveCount()},
      {"usagePercent", header.usagePercent()},
  };
}

Json FiguresObject(const IndexFigures& figures) {
  return {
      {"indexAreaBlocks", NumberOrNull(figures.indexAreaBlocks)},
      {"capacityBlocks", NumberOrNull(figures.capacityBlocks)},
      {"entryDataBytes", figures.entryDataBytes},
      {"entryBlocks", NumberOrNull(figures.entryBlocks)},
      {"entryBlockBytes", WideOrNull(figures.entryBlockBytes)},
      {"extentBlocks", figures.extentBlocks},
      {"extentBytes", WideOrNull(figures.extentBytes)},
      {"entryPercent", NumberOrNull(figures.entryPercent)},
      {"indexBytes", figures.indexBytes},
      {"fileBytes", NumberOrNull(figures.fileBytes)},
  };
}

void WriteEntry(std::string& out, const CacheIndex& index, std::size_t row) {
  RowObject object(out);
  AddEntryMembers(object, index, row);
}

void WriteExtent(std::string& out, const CacheIndex& index, std::size_t row) {
  RowObject object(out);
  AddExtentMembers(object, index, row);
}

void WriteFinding(std::string& out, const CheckedIndex& check, const Finding& finding) {
  RowObject object(out);
  object.Text("kind", std::string(FindingKindName(finding.kind))).Text("message", check.Message(finding));
  if (finding.entry != Finding::NoRow) object.Number("entry", finding.entry);
  if (finding.extent != Finding::NoRow) object.Number("extent", finding.extent);
  if (finding.otherEntry != Finding::NoRow) object.Number("otherEntry", finding.otherEntry);
  if (finding.otherExtent != Finding::NoRow) object.Number("otherExtent", finding.otherExtent);
  if (finding.kind == FindingKind::SaveGrowsArea) {
    const TrimCounts& trims = check.plan.counts;
    object.Number("entriesRemoved", trims.entriesRemoved)
        .Number("entriesShortened", trims.entriesShortened)
        .Number("extentsRemoved", trims.extentsRemoved)
        .Number("extentsShortened", trims.extentsShortened);
  }
}

}  // namespace

void WriteJsonReport(TextOutput& out, std::string_view shownPath, const CacheIndex& index, const IndexFigures& figures,
                     const JsonSections& sections) {
  DocumentWriter document(out);
  document.Member("file", shownPath);
  document.Member("header", HeaderObject(index.header, figures));
  document.Member("figures", FiguresObject(figures));
  if (sections.layout) document.Member("layout", HeaderBytesJson(index, figures));
  if (sections.tables) {
    document.Rows("entries", index.entries.size(),
                  [&](std::string& text, std::size_t row) { WriteEntry(text, index, row); });
    document.Rows("extents", index.extents.size(),
                  [&](std::string& text, std::size_t row) { WriteExtent(text, index, row); });
  }
  if (sections.plan)
    document.Streamed("plan", [&](TextOutput& text) { WriteSavePlanJson(text, *sections.plan, index); });
  if (sections.dataChecks) {
    document.Member("dataChecks", {{"apply", sections.dataChecks->applies}, {"reason", sections.dataChecks->reason}});
  }
  if (sections.check) {
    const CheckedIndex& check = *sections.check;
    document.Rows("findings", check.findings.size(),
                  [&](std::string& text, std::size_t row) { WriteFinding(text, check, check.findings[row]); });
  }
}

void WriteJsonFailure(TextOutput& out, std::string_view shownPath, std::string_view problem,
                      const nlohmann::ordered_json* layout) {
  DocumentWriter document(out);
  document.Member("file", shownPath);
  document.Member("error", problem);
  if (layout) document.Member("layout", *layout);
}

}  // namespace zentrel::inspect
