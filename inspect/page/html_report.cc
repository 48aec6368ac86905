#include "inspect/page/html_report.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "inspect/model/block_ranges.h"
#include "inspect/model/header_layout.h"
#include "inspect/model/script_data.h"
#include "inspect/model/summary.h"
#include "inspect/page/block_map.h"
#include "inspect/page/page_assets.h"
#include "platform/hex.h"
#include "text/json_writer.h"
#include "text/name_text.h"
#include "text/number_text.h"
#include "zentrel/version.h"

namespace zentrel::inspect {
namespace {

// The map of blocks: cells a row, and at most this many cells (for a map of more blocks, each cell stands
// for a run of them).
constexpr std::size_t MapColumns = 64;
constexpr std::size_t MapCells = MapColumns * 32;
// The rows of each table that the page shows before it has read them all.
constexpr std::size_t FirstRows = 64;

// The page's data as JSON text for its script, handed on in pieces of about a mebibyte.
using PageData = ScriptData;

// The summary's values that the page shows, as the members of the object `key`.
void WriteValues(PageData& data, std::string_view key, const std::vector<SummaryValue>& values) {
  data.Key(key).Open('{');
  for (const SummaryValue& value : values) {
    if (!value.onPage) continue;
    data.Key(value.key);
    if (value.isFlag) {
      data.Bool(value.flag);
    } else {
      data.OptionalNumber(value.number);
    }
  }
  data.Close();
}

// The header's fields and figures, its bytes, and where its fields and the tables lie.
void WriteHeader(PageData& data, const PageContent& content, const Summary& summary) {
  const IndexFigures& figures = content.figures;
  WriteValues(data, "header", summary.header);
  WriteValues(data, "figures", summary.figures);

  const std::array<std::uint8_t, HeaderBytes> stored = StoredHeaderBytes(content.index, figures);
  std::string hex;
  for (const std::uint8_t byte : stored) AppendHex(hex, byte, 2, HexLetters::Lower);
  data.Key("headerBytes").Text(hex);
  // [offset, width, field ("" for bytes no field names), value or null, whether they are the tables' bytes]
  const std::vector<HeaderSpan> spans = HeaderSpans(content.index, figures);
  data.Column("headerSpans", spans.size(), [&](std::size_t i) {
    const HeaderSpan& span = spans[i];
    data.Open('[').Number(span.offset).Number(span.width).Text(span.field);
    data.OptionalNumber(span.value).Bool(span.tableBytes).Close();
  });
  const std::vector<TableSpan> tables = TableSpans(content.index, figures);
  data.Column("tableSpans", tables.size(), [&](std::size_t i) {
    const TableSpan& span = tables[i];
    data.Open('[').Text(span.table).Number(span.offset).Number(span.length);
    data.Number(span.rows).Close();
  });
}

// The first `rows` entries and extents, column by column.
void WriteRows(PageData& data, const CacheIndex& index, std::size_t rows) {
  const std::size_t entries = std::min(rows, index.entries.size());
  data.Key("entries").Open('{');
  data.Numbers("firstBlock", entries, [&](std::size_t row) { return index.entries[row].firstBlock; });
  data.Numbers("byteLength", entries, [&](std::size_t row) { return index.entries[row].byteLength; });
  data.Column("name", entries, [&](std::size_t row) { data.ShownName(NameUnits(index.names[row])); });
  std::vector<std::size_t> unterminated;
  for (std::size_t row = 0; row < entries; ++row) {
    if (!IsTerminated(index.names[row])) unterminated.push_back(row);
  }
  data.Numbers("unterminated", unterminated.size(), [&](std::size_t i) { return unterminated[i]; });
  data.Close();

  const std::size_t extents = std::min(rows, index.extents.size());
  data.Key("extents").Open('{');
  data.Numbers("firstBlock", extents, [&](std::size_t row) { return index.extents[row].firstBlock; });
  data.Numbers("blockCount", extents, [&](std::size_t row) { return index.extents[row].blockCount; });
  data.Close();
}

template <typename Ranges>
void WriteRanges(PageData& data, std::string_view key, const Ranges& ranges) {
  data.Key(key).Open('{');
  data.Numbers("first", ranges.size(), [&](std::size_t i) { return ranges[i].first; });
  data.Numbers("count", ranges.size(), [&](std::size_t i) { return ranges[i].count; });
  data.Close();
}

// Where the blocks lie, and the whole map drawn as cells.
void WriteMap(PageData& data, const BlockPlaces& places) {
  const BlockOverview overview = OverviewOfBlocks(places, MapCells);
  data.Key("map").Open('{');
  data.Column("kinds", BlockKinds.size(), [&](std::size_t i) { data.Text(BlockKinds[i]); });
  data.Key("columns").Number(MapColumns);
  data.Key("maxCells").Number(MapCells);
  data.Key("lastBlock").Number(places.lastBlock);
  data.Key("indexAreaBlocks").Number(places.indexAreaBlocks);
  data.Key("grownAreaBlocks").Number(places.grownAreaBlocks);
  data.Key("pastEndBlock").OptionalNumber(places.pastEndBlock);
  data.Key("blocksPerCell").Number(overview.blocksPerCell);
  data.Key("cells").Text(overview.cells);
  data.Close();
}

// The plan's figures; its rows go with the others.
void WritePlanFigures(PageData& data, const SavePlan& plan) {
  data.Key("plan").Open('{');
  data.Key("refused").Bool(plan.refused);
  data.Key("refusal").Text(plan.refusal);
  data.Key("estimateBytes").Number(plan.estimateBytes);
  data.Key("areaBytesBefore").Number(plan.areaBytesBefore);
  data.Key("areaBytesAfter").Number(plan.areaBytesAfter);
  data.Key("areaGrows").Bool(plan.areaGrows);
  data.Key("usagePercentBefore").Number(plan.usagePercentBefore);
  data.Key("usagePercentNow").OptionalNumber(plan.usagePercentNow);
  data.Key("usagePercentAfter").Number(plan.usagePercentAfter);
  data.Key("entryCountAfter").Number(plan.entryCountAfter);
  data.Key("extentCountAfter").Number(plan.extentCountAfter);
  data.Key("saveCountAfter").Number(plan.saveCountAfter);
  data.Key("entriesRemoved").Number(plan.counts.entriesRemoved);
  data.Key("entriesShortened").Number(plan.counts.entriesShortened);
  data.Key("extentsRemoved").Number(plan.counts.extentsRemoved);
  data.Key("extentsShortened").Number(plan.counts.extentsShortened);
  data.Close();
}

// The rows of one table that a save removes or shortens, with the first block and `lengthKey` (the byte
// length of an entry, the block count of an extent) after the save: 0 for a removed row.
template <typename Change, typename Length>
void WriteChanges(PageData& data, std::string_view key, const std::vector<Change>& changes, std::string_view lengthKey,
                  Length lengthOf) {
  data.Key(key).Open('{');
  data.Numbers("row", changes.size(), [&](std::size_t i) { return changes[i].row; });
  data.Numbers("shortened", changes.size(), [&](std::size_t i) { return changes[i].after ? 1 : 0; });
  data.Numbers("firstBlockAfter", changes.size(),
               [&](std::size_t i) { return changes[i].after ? changes[i].after->firstBlock : 0; });
  data.Numbers(lengthKey, changes.size(),
               [&](std::size_t i) { return changes[i].after ? lengthOf(*changes[i].after) : 0; });
  data.Close();
}

void WritePlanRows(PageData& data, const SavePlan& plan) {
  WriteChanges(data, "planEntries", plan.entries, "byteLengthAfter",
               [](const EntryRecord& entry) { return entry.byteLength; });
  WriteChanges(data, "planExtents", plan.extents, "blockCountAfter",
               [](const BlockExtent& extent) { return extent.blockCount; });
}

// The findings by kind, in the order each kind first occurs: a group a kind with its count and the rows of
// each finding, a column for each of entry, extent, otherEntry and otherExtent that the kind names. The
// page puts a row's sentence together from the rows and the figures when it shows it, so that a million
// findings cost their rows and not a million sentences; only a finding about no row (the header's, a few
// at most) carries its sentence, in "message".
void WriteFindings(PageData& data, const CheckedIndex& check) {
  const Findings& findings = check.findings;
  std::vector<FindingKind> kinds;
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // first, count
  std::vector<FindingKind> runKinds;
  findings.ForEachRun([&](FindingKind kind, std::size_t first, std::size_t count) {
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    runs.emplace_back(first, count);
    runKinds.push_back(kind);
  });
  data.Key("findings").Open('{');
  data.Column("groups", kinds.size(), [&](std::size_t k) {
    const FindingKind kind = kinds[k];
    // The findings of this kind, in their order, each handed to `each(finding)`.
    const auto forEach = [&](auto each) {
      for (std::size_t r = 0; r < runs.size(); ++r) {
        if (runKinds[r] == kind) findings.ForEachInRun(runs[r].first, each);
      }
    };
    std::size_t count = 0;
    Finding first{.kind = kind};
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (runKinds[r] != kind) continue;
      if (count == 0) first = findings[runs[r].first];
      count += runs[r].second;
    }
    data.Open('{');
    data.Key("kind").Text(FindingKindName(kind));
    data.Key("count").Number(count);
    const auto column = [&](std::string_view key, std::uint32_t Finding::*field) {
      if (first.*field == Finding::NoRow) return;
      data.NumberArray(key, [&](const auto& add) { forEach([&](const Finding& finding) { add(finding.*field); }); });
    };
    column("entry", &Finding::entry);
    column("extent", &Finding::extent);
    column("otherEntry", &Finding::otherEntry);
    column("otherExtent", &Finding::otherExtent);
    if (first.entry == Finding::NoRow && first.extent == Finding::NoRow) {
      data.Key("message").Open('[');
      forEach([&](const Finding& finding) { data.Text(check.Message(finding)); });
      data.Close();
    }
    data.Close();
  });
  data.Close();
}

// What the page shows at once, before its script has the rows: everything but the tables, the whole map,
// and the tables' first rows.
void WriteOverview(PageData& data, const PageContent& content, const BlockPlaces& places) {
  data.Open('{');
  data.Key("program").Text("zentrel-inspect " ZENTREL_VERSION);
  data.Key("file").Text(content.shownPath);
  data.Key("fileBytes").OptionalNumber(content.figures.fileBytes);
  const Summary summary = SummarizeIndex(content.index, content.figures);
  data.Column("summary", summary.lines.size(),
              [&](std::size_t i) { data.Open('[').Text(summary.lines[i].label).Text(summary.lines[i].value).Close(); });
  WriteHeader(data, content, summary);
  data.Key("counts").Open('{');
  data.Key("entries").Number(content.index.entries.size());
  data.Key("extents").Number(content.index.extents.size());
  data.Key("findings").Number(content.check.findings.size());
  data.Close();
  WriteMap(data, places);
  data.Key("first").Open('{');
  WriteRows(data, content.index, FirstRows);
  data.Close();
  WritePlanFigures(data, content.plan);
  data.Key("dataChecks").Open('{');
  data.Key("applies").Bool(content.dataChecks.applies);
  data.Key("reason").Text(content.dataChecks.reason);
  data.Close();
  data.Close();
}

void WriteAllRows(PageData& data, const PageContent& content, const BlockPlaces& places) {
  data.Open('{');
  WriteRows(data, content.index, std::max(content.index.entries.size(), content.index.extents.size()));
  WriteRanges(data, "sharedBlocks", places.shared);
  WriteRanges(data, "trimmedBlocks", places.trimmed);
  WritePlanRows(data, content.plan);
  WriteFindings(data, content.check);
  data.Close();
}

}  // namespace

void WriteHtmlReport(const PageContent& content, const std::function<void(std::string_view)>& write) {
  const BlockPlaces places = PlaceBlocks(content.index, content.figures, content.plan, content.dataChecks);
  write(page_assets::BeforeData);
  {
    PageData data(write);
    WriteOverview(data, content, places);
  }
  write(page_assets::BetweenDataAndRows);
  {
    PageData rows(write);
    WriteAllRows(rows, content, places);
  }
  write(page_assets::AfterRows);
}

}  // namespace zentrel::inspect
