/*
 * Turns a DiffReport into text for people: a summary line, the paths of both sides, then the
 * header fields, entries, extents and data that differ. WriteDiffText hands the report to a
 * DiffText, which gets its first line from DiffSummary and the differing rows from
 * ForEachRowDifference, one callback a row. The free functions above the class word single values
 * and are shared by the one-line summary and the full listing, so a header field is labelled alike
 * in both. Nothing is compared here: the changes, counts and orders come ready in the report, and
 * its rows index the tables of the two indexes directly.
 */
#include <array>
#include <string>
#include <vector>

#include "index/coding.h"
#include "inspect/diff/diff_report.h"
#include "inspect/diff/diff_rows.h"
#include "inspect/model/block_ranges.h"
#include "inspect/model/header_layout.h"
#include "platform/hex.h"
#include "text/name_text.h"
#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

// How a header field is named and its values shown for people.
struct FieldText {
  // The key: matched exactly against HeaderDifference::field, so a field spelt otherwise there
  // would fall through to the first entry of the list.
  std::string_view field;
  // What the reader sees in place of the key, in the summary and in the header section alike.
  std::string_view label;
  std::string_view unit;  // after the new value; usage has its own
};
// The size is written out: a tenth initialiser without raising it does not compile, while raising
// it alone leaves an entry with an empty key and label.
constexpr std::array<FieldText, 9> FieldTexts = {{
    {"version", "version", ""},
    {"capacityBytes", "capacity", " bytes"},
    {"indexAreaBytes", "index area", " bytes"},
    {"blockSize", "block size", " bytes"},
    {"entryCount", "entry count", ""},
    {"extentCount", "extent count", ""},
    {"flags", "flags", ""},
    {"saveCount", "save count", ""},
    {"usagePercent", "usage", ""},
}};

// Meant for named differences. Callers test for an empty field first and show such a difference by
// its byte offsets, since the fallback would label it "version".
const FieldText& TextOf(std::string_view field) {
  for (const FieldText& text : FieldTexts) {
    if (text.field == field) return text;
  }
  return FieldTexts[0];  // every named field is in the list
}

// The range is inclusive: offset 20 and width 4 give "bytes 20-23". The width must be at least 1,
// as the last byte is found by subtracting one.
std::string BytesLabel(const HeaderDifference& difference) {
  if (difference.width == 1) return "byte " + std::to_string(difference.offset);
  return "bytes " + std::to_string(difference.offset) + "-" + std::to_string(difference.offset + difference.width - 1);
}

// Reads the bytes at the difference's offset without a bounds check, so offset plus width must
// stay within HeaderBytes. Two digits a byte, with a space between: "0a 00 1f".
std::string SpacedHex(const std::array<std::uint8_t, HeaderBytes>& bytes, const HeaderDifference& difference) {
  std::string text;
  for (std::size_t at = difference.offset; at < difference.offset + difference.width; ++at) {
    if (at != difference.offset) text += ' ';
    AppendHex(text, bytes[at], 2, HexLetters::Lower);
  }
  return text;
}

// Header values travel as 64 bits whatever the field; a version is brought back to 32 before it is
// matched with the known ones. The current version gets no note, so a note marks the exception.
std::string VersionText(std::uint64_t version) {
  const auto value = static_cast<std::uint32_t>(version);
  if (value == IndexVersionShort) return Hex(value) + " (short header)";
  if (value != IndexVersionCurrent) return Hex(value) + " (unknown)";
  return Hex(value);
}

// The number at full width first, then the names, so bits without a name can still be read off: a
// word of 0 ends in "(none)".
std::string FlagsText(std::uint64_t flags) {
  const auto value = static_cast<std::uint32_t>(flags);
  return Hex(value, 8) + " (" + FlagNames(value) + ")";
}

// "41 → 42", "3% → 6%", "2048 → 413696 bytes"; `brief` for the summary, where the flags go by their names
// and the version without its note.
std::string ValuesText(const HeaderDifference& difference, bool brief, std::string_view arrow) {
  // Version, flags and usage need a form of their own; the other fields are plain numbers and take
  // their unit from the list.
  const std::string_view field = difference.field;
  if (field == "version") {
    if (brief)
      return Hex(static_cast<std::uint32_t>(difference.oldValue)) + std::string(arrow) +
             Hex(static_cast<std::uint32_t>(difference.newValue));
    return VersionText(difference.oldValue) + std::string(arrow) + VersionText(difference.newValue);
  }
  if (field == "flags") {
    if (brief) {
      return FlagNames(static_cast<std::uint32_t>(difference.oldValue)) + std::string(arrow) +
             FlagNames(static_cast<std::uint32_t>(difference.newValue));
    }
    return FlagsText(difference.oldValue) + std::string(arrow) + FlagsText(difference.newValue);
  }
  // Both values carry the percent sign, unlike a unit from the list, which follows the new value
  // alone.
  if (field == "usagePercent") {
    return std::to_string(difference.oldValue) + "%" + std::string(arrow) + std::to_string(difference.newValue) + "%";
  }
  return std::to_string(difference.oldValue) + std::string(arrow) + std::to_string(difference.newValue) +
         std::string(TextOf(field).unit);
}

// "3 entries added, 1 removed, 2 moved": the noun goes with the first figure.
std::string RowsSummary(const RowCounts& counts, std::string_view one, std::string_view many) {
  // The order here is the order in the sentence, so whichever nonzero figure comes first carries
  // the noun.
  const std::pair<std::size_t, std::string_view> figures[] = {
      {counts.added, "added"},
      {counts.removed, "removed"},
      {counts.moved, "moved"},
      {counts.resized, "resized"},
      {counts.renamed, "renamed"},
      {counts.trimmedWords, "with trimmed words changed"},
      {counts.carriedWords, "with carried words changed"},
      {counts.dataChanged, "with other data"},
  };
  std::string text;
  for (const auto& [count, what] : figures) {
    if (count == 0) continue;
    // An empty text marks the first figure. Counts of 1 added and 2 moved give "1 entry added, 2
    // moved": the noun agrees with the first count, and the later ones go without.
    text += text.empty() ? std::to_string(count) + " " + std::string(count == 1 ? one : many) + " "
                         : ", " + std::to_string(count) + " ";
    text += what;
  }
  // Rows can change order with no figure above counted. Then the sentence has no noun yet, and the
  // table's plural supplies it: "entries in another order".
  if (counts.inversion) text += text.empty() ? std::string(many) + " in another order" : ", in another order";
  return text;
}

// Where an entry lies and how long it is, for a row that only one side has. With a block size of 0
// there is no range to work out from the length, so the first block stands alone.
std::string EntryPlace(const CacheIndex& index, std::size_t row) {
  const EntryRecord& entry = index.entries[row];
  const std::uint32_t blockSize = index.header.blockSize();
  std::string text = blockSize == 0 ? "first block " + std::to_string(entry.firstBlock)
                                    : DescribeBlocks(EntryBlocks(entry, blockSize));
  return text + ", " + std::to_string(entry.byteLength) + (entry.byteLength == 1 ? " byte" : " bytes");
}

std::string Words(const std::array<std::uint32_t, 2>& words) { return Hex(words[0], 8) + " " + Hex(words[1], 8); }

// Run together without spaces, sixteen digits for the eight bytes, unlike the spaced form used for
// the header.
std::string RecordBytes(const std::array<std::uint8_t, 8>& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) AppendHex(text, byte, 2, HexLetters::Lower);
  return text;
}

// One pass over one report. It keeps references to the output, the report and both indexes, so all
// of them must outlive it; WriteDiffText uses it as a temporary within a single statement.
class DiffText {
 public:
  DiffText(TextOutput& out, const DiffReport& report)
      : out_(out), arrow_(out.arrow()), report_(report), older_(report.older.index), newer_(report.newer.index) {}

  // The summary and the two paths come out in either mode; the flag cuts off what follows. The
  // data line does not depend on the tables having been compared.
  void Write(bool summaryOnly) {
    out_ << DiffSummary(report_, arrow_) << '\n';
    Line("old", report_.oldPath);
    Line("new", report_.newPath);
    if (summaryOnly) return;
    WriteHeader();
    const IndexDiff& diff = report_.diff;
    if (!diff.tablesCompared) {
      out_ << "  entries and extents: not compared: " << diff.tablesNotCompared << '\n';
    } else {
      WriteEntries();
      WriteExtents();
    }
    if (report_.data) WriteData(*report_.data);
  }

 private:
  void Line(std::string_view label, std::string_view value, std::string_view indent = "  ") {
    // The column where values start, counted after the indent. "old" is followed by 12 spaces; a
    // label of 14 characters or more still gets one, because the min keeps the subtraction from
    // reaching zero or wrapping round.
    constexpr std::size_t LabelWidth = 15;
    out_ << indent << label << std::string(LabelWidth - std::min(label.size(), LabelWidth - 1), ' ') << value << '\n';
  }

  void WriteHeader() {
    if (report_.diff.header.empty()) return;
    out_ << "  header:\n";
    // Unnamed differences carry only an offset and a width worth showing, so their bytes are taken
    // from the stored form of each header.
    const std::array<std::uint8_t, HeaderBytes> oldBytes = StoredHeaderBytes(older_, report_.older.figures);
    const std::array<std::uint8_t, HeaderBytes> newBytes = StoredHeaderBytes(newer_, report_.newer.figures);
    for (const HeaderDifference& difference : report_.diff.header) {
      if (difference.field.empty()) {
        Line(BytesLabel(difference), SpacedHex(oldBytes, difference) + arrow_ + SpacedHex(newBytes, difference),
             "    ");
      } else {
        Line(TextOf(difference.field).label, ValuesText(difference, false, arrow_), "    ");
      }
    }
  }

  void WriteEntries() {
    // A change set is looked up by the old row alone, as the table of changes is indexed that way.
    // The data differences go along to be merged in during the walk, which relies on their being
    // in old-row order. The walk skips the old rows when the counts name none removed or changed,
    // so a row that differs in its data alone must already be counted as changed.
    WriteRows(
        "entries", "entry", report_.diff.entries, report_.diff.entryCounts,
        [&](std::uint32_t oldRow, std::uint32_t) { return unsigned{report_.diff.entryChanges[oldRow]}; },
        report_.data ? &report_.data->differences : nullptr,
        [&](std::string& line, const RowDifference& row) { AppendEntryLine(line, row); });
  }

  void WriteExtents() {
    // No data differences are passed: those belong to entries, so an extent's line tells only of
    // its place and size.
    WriteRows(
        "extents", "extent", report_.diff.extents, report_.diff.extentCounts,
        [&](std::uint32_t oldRow, std::uint32_t) { return unsigned{report_.diff.extentChanges[oldRow]}; }, nullptr,
        [&](std::string& line, const RowDifference& row) { line += ExtentLine(row); });
  }

  // A table's rows that differ, a line each, and whether the matched ones stand in another order; nothing
  // when nothing differs.
  template <typename ChangesOf, typename LineOf>
  void WriteRows(std::string_view table, std::string_view what, const RowMatch& match, const RowCounts& counts,
                 ChangesOf changesOf, const std::vector<DataDifference>* differences, LineOf lineOf) {
    bool any = false;
    // Written on first need, by a row or by the order line, so a table without differences leaves
    // no bare heading.
    const auto heading = [&] {
      if (!any) out_ << "  " << table << ":\n";
      any = true;
    };
    ForEachRowDifference(match, counts, changesOf, differences, [&](const RowDifference& row) {
      heading();
      // The row is appended to the output's own string, which may already hold text. So `lineOf`
      // may only append, and must not clear the string or judge anything by its being empty.
      std::string& line = out_.collected();
      line += "    ";
      lineOf(line, row);
      line += '\n';
      out_.Collected();
      // Returning false ends the walk, so a lost output does not cost the formatting of all the
      // remaining rows.
      return !out_.lost();
    });
    // Stands outside the walk because a change of order alone marks no row as different; the
    // heading may therefore still be due here.
    if (counts.inversion) {
      heading();
      out_ << "    in another order: " << InversionText(what, *counts.inversion) << '\n';
    }
  }

  void WriteData(const DataComparison& data) {
    if (!data.compared) {
      out_ << "  data: not compared: " << data.reason << '\n';
      return;
    }
    // Three matched entries of which two differ give "data: 3 matched entries compared: 2 differ".
    // Which ones they are is told on the entries' own lines.
    std::string text = "  data: " + std::to_string(data.entriesCompared) +
                       (data.entriesCompared == 1 ? " matched entry compared: " : " matched entries compared: ");
    if (data.differences.empty()) {
      text += data.entriesCompared == 1 ? "the same" : "all the same";
    } else {
      text += std::to_string(data.differences.size()) + (data.differences.size() == 1 ? " differs" : " differ");
    }
    out_ << text << '\n';
  }

  // A row of the entries' table, appended to `line`: written a million times for a diff where every entry
  // moved, so it is put together in one buffer rather than from strings of its own.
  void AppendEntryLine(std::string& line, const RowDifference& row) const {
    // A removed or added row exists on one side only, and its other row number is RowMatch::None,
    // which must not be used as an index. Side and row are therefore picked together.
    if (row.kind != RowDifference::Kind::Changed) {
      const bool removed = row.kind == RowDifference::Kind::Removed;
      const CacheIndex& index = removed ? older_ : newer_;
      const std::uint32_t at = removed ? row.oldRow : row.newRow;
      line += "entry ";
      AppendDecimal(line, at);
      line += removed ? " removed: " : " added: ";
      AppendShownName(line, index.names[at]);
      line += ", ";
      line += EntryPlace(index, at);
      return;
    }
    const EntryRecord& before = older_.entries[row.oldRow];
    const EntryRecord& after = newer_.entries[row.newRow];
    line += "entry ";
    AppendDecimal(line, row.oldRow);
    line += arrow_;
    AppendDecimal(line, row.newRow);
    line += ' ';
    AppendShownName(line, older_.names[row.oldRow]);
    line += ": ";
    // A flag rather than a test for an empty string, as `line` already holds the row's opening.
    // Several changes share the line: "moved: first block 10 → 12; resized: 16384 → 12288 bytes, 4
    // → 3 blocks".
    bool first = true;
    const auto change = [&](std::string_view what) {
      if (!first) line += "; ";
      first = false;
      line += what;
    };
    if (row.changes & RowChange::Moved) {
      change("moved: first block ");
      AppendDecimal(line, before.firstBlock);
      line += arrow_;
      AppendDecimal(line, after.firstBlock);
    }
    if (row.changes & RowChange::Resized) {
      change("resized: ");
      line += EntrySizes(before, after);
    }
    if (row.changes & RowChange::Renamed) {
      change("renamed: ");
      AppendShownName(line, older_.names[row.oldRow]);
      line += arrow_;
      AppendShownName(line, newer_.names[row.newRow]);
    }
    if (row.changes & RowChange::TrimmedWords) {
      change("trimmed words: ");
      line += Words(before.trimmedWords) + arrow_ + Words(after.trimmedWords);
    }
    if (row.changes & RowChange::CarriedWords) {
      change("carried words: ");
      line += CarriedWordsText(row);
    }
    // Goes by the pointer rather than the DataChanged bit, since the wording needs the record
    // itself; the walk sets both together.
    if (row.data) {
      change("data: ");
      line += DataText(*row.data);
    }
  }

  // "16384 → 12288 bytes, 4 → 3 blocks"; the blocks when both block sizes tell them and they differ.
  std::string EntrySizes(const EntryRecord& before, const EntryRecord& after) const {
    std::string text;
    // Bytes and blocks are told independently. An entry of 16384 bytes on both sides, with block
    // sizes 4096 and 8192, gives only "4 → 2 blocks".
    if (before.byteLength != after.byteLength) {
      text = std::to_string(before.byteLength) + arrow_ + std::to_string(after.byteLength) + " bytes";
    }
    const std::uint32_t oldBlockSize = older_.header.blockSize();
    const std::uint32_t newBlockSize = newer_.header.blockSize();
    if (oldBlockSize != 0 && newBlockSize != 0) {
      const std::uint64_t oldBlocks = BlocksFor(before.byteLength, oldBlockSize);
      const std::uint64_t newBlocks = BlocksFor(after.byteLength, newBlockSize);
      if (oldBlocks != newBlocks) {
        text += (text.empty() ? "" : ", ") + std::to_string(oldBlocks) + arrow_ + BlockCount(newBlocks);
      }
    }
    return text;
  }

  std::string CarriedWordsText(const RowDifference& row) const {
    // One change bit covers three carried parts, so each is compared again here to name just those
    // that differ. They are joined with commas, which leaves the semicolon to separate whole
    // changes.
    std::vector<std::string> parts;
    const auto word = [&](std::string_view what, std::uint32_t before, std::uint32_t after) {
      if (before != after) parts.push_back(std::string(what) + " " + Hex(before, 8) + arrow_ + Hex(after, 8));
    };
    word("lead word", older_.leadWords[row.oldRow], newer_.leadWords[row.newRow]);
    word("trail word", older_.trailWords[row.oldRow], newer_.trailWords[row.newRow]);
    const EntryRecord& before = older_.entries[row.oldRow];
    const EntryRecord& after = newer_.entries[row.newRow];
    if (before.preserved != after.preserved) {
      parts.push_back("record bytes 0-7 " + RecordBytes(before.preserved) + arrow_ + RecordBytes(after.preserved));
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : ", ") + parts[i];
    return text;
  }

  static std::string DataText(const DataDifference& data) {
    std::string text;
    // The offset means the first differing byte in one case and the length of the shorter data in
    // the other two.
    switch (data.ending) {
      case DataDifference::Ending::BytesDiffer:
        text = "differs from byte " + std::to_string(data.offset);
        break;
      case DataDifference::Ending::OldEnds:
        text = "the old data ends at byte " + std::to_string(data.offset) + ", the new goes on";
        break;
      case DataDifference::Ending::NewEnds:
        text = "the new data ends at byte " + std::to_string(data.offset) + ", the old goes on";
        break;
    }
    // The notes on a cut file are added whatever the ending, and both can follow the same text.
    if (data.oldCut) text += " (the old file ends inside the entry's data)";
    if (data.newCut) text += " (the new file ends inside the entry's data)";
    return text;
  }

  std::string ExtentLine(const RowDifference& row) const {
    if (row.kind != RowDifference::Kind::Changed) {
      const bool removed = row.kind == RowDifference::Kind::Removed;
      const std::uint32_t at = removed ? row.oldRow : row.newRow;
      return "extent " + std::to_string(at) + (removed ? " removed: " : " added: ") +
             DescribeBlocks(ExtentBlocks((removed ? older_ : newer_).extents[at]));
    }
    const BlockExtent& before = older_.extents[row.oldRow];
    const BlockExtent& after = newer_.extents[row.newRow];
    std::string text = "extent " + std::to_string(row.oldRow) + arrow_ + std::to_string(row.newRow) + ": ";
    if (row.changes & RowChange::Moved) {
      text += "moved: first block " + std::to_string(before.firstBlock) + arrow_ + std::to_string(after.firstBlock);
    }
    if (row.changes & RowChange::Resized) {
      // The separator depends on the Moved bit, since the text is never empty at this point. The
      // old count goes without a noun, as BlockCount words the new one: "resized: 4 → 3 blocks".
      text += std::string((row.changes & RowChange::Moved) ? "; " : "") +
              "resized: " + std::to_string(before.blockCount) + arrow_ + BlockCount(after.blockCount);
    }
    return text;
  }

  // One pair of matched rows serves as the example of the changed order: "entry 5 → 2 now stands
  // before entry 3 → 4", with the old row left of each arrow and the new row right of it.
  std::string InversionText(std::string_view what, const RowInversion& inversion) const {
    return std::string(what) + " " + std::to_string(inversion.oldRow) + arrow_ + std::to_string(inversion.newRow) +
           " now stands before " + std::string(what) + " " + std::to_string(inversion.earlierOldRow) + arrow_ +
           std::to_string(inversion.earlierNewRow);
  }

  TextOutput& out_;
  // An owned string, not a view, so that it joins with other strings by plus throughout the class.
  const std::string arrow_;
  const DiffReport& report_;
  const CacheIndex& older_;
  const CacheIndex& newer_;
};

}  // namespace

std::string FlagNames(std::uint32_t flags) {
  if (flags == 0) return "none";
  std::string text;
  if (flags & FlagSaveInProgress) text = "FlagSaveInProgress";
  // The named bit is masked out first, so it is not told twice, and any remaining bits are shown
  // as one number.
  if (const std::uint32_t others = flags & ~FlagSaveInProgress) {
    text += (text.empty() ? "other bits " : ", other bits ") + Hex(others, 8);
  }
  return text;
}

std::string DiffSummary(const DiffReport& report, std::string_view arrow) {
  const IndexDiff& diff = report.diff;
  // One part for each kind of news, joined by semicolons because the parts use commas inside: "1
  // entry added, 2 moved; header: save count 41 → 42".
  std::vector<std::string> parts;
  if (diff.tablesCompared) {
    if (std::string entries = RowsSummary(diff.entryCounts, "entry", "entries"); !entries.empty()) {
      parts.push_back(std::move(entries));
    }
    if (std::string extents = RowsSummary(diff.extentCounts, "extent", "extents"); !extents.empty()) {
      parts.push_back(std::move(extents));
    }
  } else {
    // This also keeps the list from being empty, so "no differences" is not claimed for tables
    // that nobody compared. The data note further down does the same.
    parts.push_back("tables not compared");
  }
  if (!diff.header.empty()) {
    std::string header = "header: ";
    for (std::size_t i = 0; i < diff.header.size(); ++i) {
      const HeaderDifference& difference = diff.header[i];
      if (i != 0) header += ", ";
      header += difference.field.empty()
                    ? BytesLabel(difference)
                    : std::string(TextOf(difference.field).label) + " " + ValuesText(difference, true, arrow);
    }
    parts.push_back(std::move(header));
  }
  // Data that was compared needs no part of its own: entries with other data are among the entry
  // counts.
  if (report.data && !report.data->compared) parts.push_back("data not compared");
  if (parts.empty()) return "no differences";
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : "; ") + parts[i];
  return text;
}

void WriteDiffText(TextOutput& out, const DiffReport& report, bool summaryOnly) {
  DiffText(out, report).Write(summaryOnly);
}

}  // namespace zentrel::inspect
