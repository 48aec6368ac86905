#include "inspect/diff/diff_page.h"

#include <array>
#include <string>

#include "inspect/diff/changed_rows.h"
#include "inspect/diff/diff_map.h"
#include "inspect/diff/diff_page_assets.h"
#include "inspect/model/header_layout.h"
#include "inspect/model/script_data.h"
#include "platform/hex.h"
#include "text/name_text.h"
#include "zentrel/version.h"

namespace zentrel::inspect {
namespace {

// The maps of blocks: cells a row, and at most this many cells on each side.
constexpr std::size_t MapColumns = 64;
constexpr std::size_t MapCells = MapColumns * 24;
// The rows of each table that the page shows before it has read them all.
constexpr std::size_t FirstRows = 64;

// A header value in digits: a 64-bit value is more than a script's numbers hold exactly.
void WriteHeaderValue(ScriptData& data, std::uint64_t value) { data.Text(std::to_string(value)); }

std::string HexOf(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) AppendHex(text, bytes[i], 2, HexLetters::Lower);
  return text;
}

// [field (null for bytes that no field names), offset, width, old, new]: a field's values in digits,
// unnamed bytes in hex.
void WriteHeaderDifferences(ScriptData& data, const DiffReport& report) {
  const std::vector<HeaderDifference>& header = report.diff.header;
  const std::array<std::uint8_t, HeaderBytes> oldBytes = StoredHeaderBytes(report.older.index, report.older.figures);
  const std::array<std::uint8_t, HeaderBytes> newBytes = StoredHeaderBytes(report.newer.index, report.newer.figures);
  data.Column("header", header.size(), [&](std::size_t i) {
    const HeaderDifference& difference = header[i];
    data.Open('[');
    if (difference.field.empty()) {
      data.Null().Number(difference.offset).Number(difference.width);
      data.Text(HexOf(oldBytes.data() + difference.offset, difference.width));
      data.Text(HexOf(newBytes.data() + difference.offset, difference.width));
    } else {
      data.Text(difference.field).Number(difference.offset).Number(difference.width);
      WriteHeaderValue(data, difference.oldValue);
      WriteHeaderValue(data, difference.newValue);
    }
    data.Close();
  });
}

void WriteCounts(ScriptData& data, std::string_view key, const RowCounts& counts, const ChangedRows& listed,
                 std::size_t oldRows, std::size_t newRows) {
  data.Key(key).Open('{');
  data.Key("listed").Number(listed.size());
  data.Key("old").Number(oldRows).Key("new").Number(newRows);
  data.Key("added").Number(counts.added).Key("removed").Number(counts.removed);
  data.Key("changed").Number(counts.changed).Key("moved").Number(counts.moved);
  data.Key("resized").Number(counts.resized).Key("renamed").Number(counts.renamed);
  data.Key("unchanged").Number(oldRows - counts.removed - counts.changed);
  data.Key("reordered").Bool(counts.inversion.has_value());
  data.Close();
}

void WriteSide(ScriptData& data, std::string_view key, std::string_view path, const DiffSide& side,
               const std::string& cells) {
  data.Key(key).Open('{');
  data.Key("file").Text(path);
  data.Key("fileBytes").OptionalNumber(side.figures.fileBytes);
  data.Key("blockSize").Number(side.index.header.blockSize());
  data.Key("indexAreaBlocks").OptionalNumber(side.figures.indexAreaBlocks);
  data.Key("cells").Text(cells);
  data.Close();
}

// What the page shows at once but its first rows, as the members of an object that the caller opened.
void WriteOverview(ScriptData& data, const DiffReport& report, const ChangedRows& entries, const ChangedRows& extents,
                   const DiffMaps& maps) {
  const IndexDiff& diff = report.diff;
  data.Key("program").Text("zentrel-inspect " ZENTREL_VERSION);
  data.Key("plan").Bool(report.plan);
  data.Key("same").Bool(diff.Same());
  data.Key("summary").Text(DiffSummary(report, " \u2192 "));
  data.Key("tablesCompared").Bool(diff.tablesCompared);
  data.Key("tablesNotCompared").Text(diff.tablesNotCompared);
  WriteHeaderDifferences(data, report);
  data.Key("counts").Open('{');
  WriteCounts(data, "entries", diff.entryCounts, entries, report.older.index.entries.size(),
              report.newer.index.entries.size());
  WriteCounts(data, "extents", diff.extentCounts, extents, report.older.index.extents.size(),
              report.newer.index.extents.size());
  data.Close();
  data.Key("map").Open('{');
  data.Column("kinds", DiffBlockKinds.size(), [&](std::size_t i) { data.Text(DiffBlockKinds[i]); });
  data.Key("columns").Number(MapColumns);
  data.Key("lastBlock").Number(maps.lastBlock);
  data.Key("blocksPerCell").Number(maps.blocksPerCell);
  WriteSide(data, "old", report.oldPath, report.older, maps.older);
  WriteSide(data, "new", report.newPath, report.newer, maps.newer);
  data.Close();
}

// The columns that every table of changed rows has: how each differs (0 removed, 1 changed, 2 added, and
// its RowChange bits) and its row numbers (-1 on the side it is not on).
void WriteChangeColumns(ScriptData& data, const ChangedRowsView& rows) {
  const auto column = [&](std::string_view key, auto value) {
    data.Key(key).Open('[');
    rows.ForEach([&](RowDifference::Kind kind, std::uint32_t oldRow, std::uint32_t newRow, unsigned changes) {
      value(kind, oldRow, newRow, changes);
      if (data.Full()) data.Flush();
    });
    data.Close();
  };
  column("change", [&](RowDifference::Kind kind, std::uint32_t, std::uint32_t, unsigned) {
    data.Number(static_cast<unsigned>(kind));
  });
  column("changes", [&](RowDifference::Kind, std::uint32_t, std::uint32_t, unsigned changes) { data.Number(changes); });
  const auto row = [&](std::uint32_t number) {
    if (number == RowMatch::None) {
      data.Raw("-1");
    } else {
      data.Number(number);
    }
  };
  column("oldRow", [&](RowDifference::Kind, std::uint32_t oldRow, std::uint32_t, unsigned) { row(oldRow); });
  column("newRow", [&](RowDifference::Kind, std::uint32_t, std::uint32_t newRow, unsigned) { row(newRow); });
}

// A column of one value of each changed row on each side: `value(index, row)` of the old row, of the new.
template <typename Value>
void WriteSideColumns(ScriptData& data, const ChangedRowsView& rows, std::string_view oldKey, std::string_view newKey,
                      const DiffReport& report, Value value) {
  for (const bool older : {true, false}) {
    const CacheIndex& index = older ? report.older.index : report.newer.index;
    data.Key(older ? oldKey : newKey).Open('[');
    rows.ForEach([&](RowDifference::Kind, std::uint32_t oldRow, std::uint32_t newRow, unsigned) {
      const std::uint32_t row = older ? oldRow : newRow;
      if (row == RowMatch::None) {
        data.Number(0);
      } else {
        value(index, row);
      }
      if (data.Full()) data.Flush();
    });
    data.Close();
  }
}

void WriteEntryRows(ScriptData& data, const ChangedRowsView& rows, const DiffReport& report) {
  data.Key("entries").Open('{');
  WriteChangeColumns(data, rows);
  WriteSideColumns(data, rows, "oldFirstBlock", "newFirstBlock", report,
                   [&](const CacheIndex& index, std::uint32_t row) { data.Number(index.entries[row].firstBlock); });
  WriteSideColumns(data, rows, "oldByteLength", "newByteLength", report,
                   [&](const CacheIndex& index, std::uint32_t row) { data.Number(index.entries[row].byteLength); });
  // The name on the side it is on (the new one's when on both), the old one's too where it was renamed:
  // each as the text report shows it, and whether it lacks its terminating NUL (1 the name, 2 the old).
  const CacheIndex& older = report.older.index;
  const CacheIndex& newer = report.newer.index;
  data.Key("name").Open('[');
  rows.ForEach([&](RowDifference::Kind, std::uint32_t oldRow, std::uint32_t newRow, unsigned) {
    data.ShownName(NameUnits(newRow != RowMatch::None ? newer.names[newRow] : older.names[oldRow]));
    if (data.Full()) data.Flush();
  });
  data.Close();
  data.Key("oldName").Open('[');
  rows.ForEach([&](RowDifference::Kind, std::uint32_t oldRow, std::uint32_t, unsigned changes) {
    if (changes & RowChange::Renamed) {
      data.ShownName(NameUnits(older.names[oldRow]));
    } else {
      data.Null();
    }
    if (data.Full()) data.Flush();
  });
  data.Close();
  data.Key("unterminated").Open('[');
  rows.ForEach([&](RowDifference::Kind, std::uint32_t oldRow, std::uint32_t newRow, unsigned) {
    const std::u16string_view name = newRow != RowMatch::None ? newer.names[newRow] : older.names[oldRow];
    const bool oldShown = oldRow != RowMatch::None && newRow != RowMatch::None;
    data.Number((IsTerminated(name) ? 0 : 1) | (oldShown && !IsTerminated(older.names[oldRow]) ? 2 : 0));
    if (data.Full()) data.Flush();
  });
  data.Close();
  data.Close();
}

void WriteExtentRows(ScriptData& data, const ChangedRowsView& rows, const DiffReport& report) {
  data.Key("extents").Open('{');
  WriteChangeColumns(data, rows);
  WriteSideColumns(data, rows, "oldFirstBlock", "newFirstBlock", report,
                   [&](const CacheIndex& index, std::uint32_t row) { data.Number(index.extents[row].firstBlock); });
  WriteSideColumns(data, rows, "oldBlockCount", "newBlockCount", report,
                   [&](const CacheIndex& index, std::uint32_t row) { data.Number(index.extents[row].blockCount); });
  data.Close();
}

}  // namespace

void WriteDiffPage(const DiffReport& report, const std::function<void(std::string_view)>& write) {
  const CacheIndex& older = report.older.index;
  const CacheIndex& newer = report.newer.index;
  const IndexDiff& diff = report.diff;
  const ChangedRows entries(
      diff.entries, diff.entryCounts,
      [&](std::uint32_t oldRow, std::uint32_t newRow) { return EntryChanges(older, oldRow, newer, newRow); },
      report.data ? &report.data->differences : nullptr);
  const ChangedRows extents(
      diff.extents, diff.extentCounts,
      [&](std::uint32_t oldRow, std::uint32_t newRow) { return ExtentChanges(older, oldRow, newer, newRow); }, nullptr);
  const DiffMaps maps = MapDiff(report, entries, extents, MapCells);
  write(diff_page_assets::BeforeData);
  {
    ScriptData data(write);
    data.Open('{');
    WriteOverview(data, report, entries, extents, maps);
    // The first rows, which the page shows at once, before its script has the rest.
    data.Key("first").Open('{');
    WriteEntryRows(data, {entries, FirstRows}, report);
    WriteExtentRows(data, {extents, FirstRows}, report);
    data.Close();
    data.Close();
  }
  write(diff_page_assets::BetweenDataAndRows);
  {
    ScriptData rows(write);
    rows.Open('{');
    WriteEntryRows(rows, {entries}, report);
    WriteExtentRows(rows, {extents}, report);
    rows.Close();
  }
  write(diff_page_assets::AfterRows);
}

}  // namespace zentrel::inspect
