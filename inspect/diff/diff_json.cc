/*
 * Writes a comparison as one JSON document, member after member in the order of the calls, through
 * a DocumentWriter. Small parts such as counts and reasons are built as Json values, while each
 * row that differs is put together as text and handed on before the next one is begun. The row
 * helpers append to strings that their caller owns and clears, so the same two strings serve both
 * tables. A comparison that failed gets a shorter document, which opens with the same identifying
 * members and then holds the error.
 */
#include <array>
#include <string>

#include "inspect/diff/diff_report.h"
#include "inspect/diff/diff_rows.h"
#include "inspect/model/header_layout.h"
#include "inspect/model/json_document.h"
#include "inspect/model/json_members.h"
#include "platform/hex.h"
#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

// A set bit that has no name here adds nothing to the array, though it still shows in the number
// written beside the names; without named bits the array is empty.
Json FlagNamesJson(std::uint64_t flags) {
  Json names = Json::array();
  if (flags & FlagSaveInProgress) names.push_back("FlagSaveInProgress");
  return names;
}

// Two lowercase digits for each byte in the order they are stored, so the bytes 10 and 255 give
// 0aff.
std::string HexOf(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) AppendHex(text, bytes[i], 2, HexLetters::Lower);
  return text;
}

// The stored bytes are read only for a difference that no field names. Its offset and width must
// then lie within HeaderBytes, as nothing here checks them.
void WriteHeaderDifference(std::string& out, const HeaderDifference& difference,
                           const std::array<std::uint8_t, HeaderBytes>& oldBytes,
                           const std::array<std::uint8_t, HeaderBytes>& newBytes) {
  RowObject object(out);
  if (difference.field.empty()) {
    // With a null field, "old" and "new" are strings of hex digits; with a named field they are
    // numbers. A reader has to look at "field" first to know which to expect.
    object.Raw("field", "null")
        .Number("offset", difference.offset)
        .Number("width", difference.width)
        .Text("old", HexOf(oldBytes.data() + difference.offset, difference.width))
        .Text("new", HexOf(newBytes.data() + difference.offset, difference.width));
    return;
  }
  object.Text("field", std::string(difference.field))
      .Number("offset", difference.offset)
      .Number("width", difference.width)
      .Number("old", difference.oldValue)
      .Number("new", difference.newValue);
  if (difference.field == "flags") {
    object.Value("oldNames", FlagNamesJson(difference.oldValue)).Value("newNames", FlagNamesJson(difference.newValue));
  }
}

// An entry's members as the listing has them, and the words a save carries through or clears.
void EntryObject(std::string& text, const CacheIndex& index, std::size_t row) {
  RowObject object(text);
  AddEntryMembers(object, index, row);
  const EntryRecord& entry = index.entries[row];
  // The array is spelled out by hand because Raw takes finished JSON: the words 3 and 0 become
  // [3,0].
  std::string words = "[";
  AppendDecimal(words, entry.trimmedWords[0]);
  words += ',';
  AppendDecimal(words, entry.trimmedWords[1]);
  words += ']';
  object.Raw("trimmedWords", words)
      .Number("leadWord", index.leadWords[row])
      .Number("trailWord", index.trailWords[row])
      .Text("preservedBytes", HexOf(entry.preserved.data(), entry.preserved.size()));
}

void ExtentObject(std::string& text, const CacheIndex& index, std::size_t row) {
  RowObject object(text);
  AddExtentMembers(object, index, row);
}

// The names of a row's changes as a JSON array, ["moved","renamed"], as the JSON library writes it, for
// each set of changes made once: a comparison where every row moved writes a million of them.
std::string_view ChangeNames(unsigned changes) {
  // Built on the first call and kept until the program ends, so the views returned into it stay
  // valid. The set of bits is itself the index, which is why there is one text for each value from
  // 0 to All.
  static const std::array<std::string, RowChange::All + 1> texts = [] {
    static constexpr std::pair<unsigned, std::string_view> Names[] = {
        {RowChange::Moved, "moved"},
        {RowChange::Resized, "resized"},
        {RowChange::Renamed, "renamed"},
        {RowChange::TrimmedWords, "trimmedWords"},
        {RowChange::CarriedWords, "carriedWords"},
        {RowChange::DataChanged, "data"},
    };
    std::array<std::string, RowChange::All + 1> all;
    for (unsigned set = 0; set <= RowChange::All; ++set) {
      std::string& names = all[set];
      names = "[";
      // The names come in the order of this table, whatever the values of their bits; the empty
      // set leaves just the two brackets.
      for (const auto& [change, name] : Names) {
        if ((set & change) == 0) continue;
        // More than the opening bracket means that a name came before, so a comma is due.
        if (names.size() > 1) names += ',';
        names += '"';
        names += name;
        names += '"';
      }
      names += ']';
    }
    return all;
  }();
  // The mask keeps the index inside the array even if a bit outside All is set.
  return texts[changes & RowChange::All];
}

std::string_view EndingName(DataDifference::Ending ending) {
  switch (ending) {
    case DataDifference::Ending::OldEnds:
      return "oldEnds";
    case DataDifference::Ending::NewEnds:
      return "newEnds";
    // Leaves the switch for the return below it, so that every path returns a name.
    case DataDifference::Ending::BytesDiffer:
      break;
  }
  return "bytesDiffer";
}

// A row that differs, appended to `text`; `side` holds each side's row as it is written.
template <typename RowText>
void RowDifferenceJson(std::string& text, std::string& side, const RowDifference& row, const CacheIndex& older,
                       const CacheIndex& newer, RowText rowText) {
  // Indexed by the number of the row's kind, so the order must stay that of RowDifference::Kind.
  // The quotes are part of each text because Raw adds none.
  static constexpr std::string_view Kinds[] = {R"("removed")", R"("changed")", R"("added")"};
  RowObject object(text);
  object.Raw("change", Kinds[static_cast<std::size_t>(row.kind)]).Raw("changes", ChangeNames(row.changes));
  const auto member = [&](std::string_view key, const CacheIndex& index, std::uint32_t at) {
    // A removed row has no new side and an added one no old side; both keys are written all the
    // same, with null for the side that lacks the row.
    if (at == RowMatch::None) {
      object.Raw(key, "null");
      return;
    }
    // Both sides share this string, so without the clearing the new row's text would follow the
    // old one's.
    side.clear();
    rowText(side, index, at);
    object.Raw(key, side);
  };
  member("old", older, row.oldRow);
  member("new", newer, row.newRow);
  // Only a row with a data difference attached gets this member, so its absence is not a statement
  // that the data was compared.
  if (row.data) {
    object.Value("data", {{"offset", row.data->offset},
                          {"ending", EndingName(row.data->ending)},
                          {"oldCut", row.data->oldCut},
                          {"newCut", row.data->newCut}});
  }
}

Json CountsJson(const RowCounts& counts, bool entries) {
  Json json = {{"added", counts.added},
               {"removed", counts.removed},
               {"changed", counts.changed},
               {"moved", counts.moved},
               {"resized", counts.resized}};
  // These four are changes that only entries are counted for; the object for extents leaves the
  // keys out instead of showing zeros.
  if (entries) {
    json["renamed"] = counts.renamed;
    json["trimmedWords"] = counts.trimmedWords;
    json["carriedWords"] = counts.carriedWords;
    json["data"] = counts.dataChanged;
  }
  return json;
}

Json InversionJson(const std::optional<RowInversion>& inversion) {
  // Null stands for a table in which no inversion was recorded.
  if (!inversion) return nullptr;
  return {{"oldIndex", inversion->oldRow},
          {"newIndex", inversion->newRow},
          {"earlierOldIndex", inversion->earlierOldRow},
          {"earlierNewIndex", inversion->earlierNewRow}};
}

// Both writers call this first, so a reader finds the same three members whether or not the
// comparison succeeded. For a plan the new path is ignored and written as null.
void WriteIdentity(DocumentWriter& document, std::string_view oldPath, std::string_view newPath, bool plan) {
  document.Member("old", oldPath);
  document.Member("new", plan ? Json(nullptr) : Json(newPath));
  document.Member("plan", plan);
}

}  // namespace

void WriteDiffJson(TextOutput& out, const DiffReport& report) {
  const IndexDiff& diff = report.diff;
  const CacheIndex& older = report.older.index;
  const CacheIndex& newer = report.newer.index;
  DocumentWriter document(out);
  WriteIdentity(document, report.oldPath, report.newPath, report.plan);
  document.Member("same", diff.Same());
  document.Member("summary", DiffSummary(report, " \u2192 "));  // JSON is UTF-8 whatever the locale

  const std::array<std::uint8_t, HeaderBytes> oldBytes = StoredHeaderBytes(older, report.older.figures);
  const std::array<std::uint8_t, HeaderBytes> newBytes = StoredHeaderBytes(newer, report.newer.figures);
  document.Rows("header", diff.header.size(), [&](std::string& text, std::size_t row) {
    WriteHeaderDifference(text, diff.header[row], oldBytes, newBytes);
  });
  // The reason is null exactly when the tables were compared; the "data" member at the end follows
  // the same rule.
  document.Member("tables", {{"compared", diff.tablesCompared},
                             {"reason", diff.tablesCompared ? Json(nullptr) : Json(diff.tablesNotCompared)}});
  document.Member("counts",
                  {{"entries", CountsJson(diff.entryCounts, true)}, {"extents", CountsJson(diff.extentCounts, false)}});
  document.Member("order", {{"entries", InversionJson(diff.entryCounts.inversion)},
                            {"extents", InversionJson(diff.extentCounts.inversion)}});
  // Each row is written into the same two strings, which keep their room from row to row.
  std::string text;
  std::string side;
  document.RowsAsFound("entries", [&](auto addRow) {
    ForEachRowDifference(
        diff.entries, diff.entryCounts,
        [&](std::uint32_t oldRow, std::uint32_t) { return unsigned{diff.entryChanges[oldRow]}; },
        report.data ? &report.data->differences : nullptr,
        [&](const RowDifference& row) {
          text.clear();
          RowDifferenceJson(text, side, row, older, newer, EntryObject);
          addRow(text);
          // Returning false ends the walk, so that a lost output does not cost the formatting of
          // all the remaining rows.
          return !out.lost();
        });
  });
  document.RowsAsFound("extents", [&](auto addRow) {
    ForEachRowDifference(
        diff.extents, diff.extentCounts,
        [&](std::uint32_t oldRow, std::uint32_t) { return unsigned{diff.extentChanges[oldRow]}; }, nullptr,
        [&](const RowDifference& row) {
          text.clear();
          RowDifferenceJson(text, side, row, older, newer, ExtentObject);
          addRow(text);
          return !out.lost();
        });
  });
  // The member is left out when the report holds no data comparison. When it holds one that could
  // not be made, the member is there with "compared" false and the reason.
  if (report.data) {
    const DataComparison& data = *report.data;
    document.Member("data", {{"compared", data.compared},
                             {"reason", data.compared ? Json(nullptr) : Json(data.reason)},
                             {"entriesCompared", data.entriesCompared},
                             {"entriesDiffering", data.differences.size()}});
  }
}

void WriteDiffJsonFailure(TextOutput& out, std::string_view oldPath, std::string_view newPath, bool plan,
                          std::string_view problem) {
  DocumentWriter document(out);
  WriteIdentity(document, oldPath, newPath, plan);
  // WriteDiffJson writes no top-level member of this name, so its presence tells a failure from a
  // result.
  document.Member("error", problem);
}

}  // namespace zentrel::inspect
