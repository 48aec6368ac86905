#include <algorithm>
#include <optional>

#include "inspect/listing/listing.h"
#include "inspect/model/block_ranges.h"
#include "text/name_text.h"
#include "text/number_text.h"

namespace zentrel::inspect {
namespace {

// One table for entries and extents alike, so that the listing stays one RFC 4180 table with one heading
// row that every reader takes whole: the `kind` column tells the rows apart, and the columns that do not
// apply to a row stay empty. No heading is a word that SQL reserves, so that a query names each as it is.
constexpr std::string_view RecordEnd = "\r\n";
constexpr std::string_view Heading = "file,kind,rowIndex,firstBlock,blocks,byteLength,name,nameTerminated";

// A NUL inside a name, shown as \0 as the text report shows it: a spreadsheet ends a cell or a line at the
// raw byte, or shows nothing there. The exact form, --json and --ndjson keep it as a character.
std::string WithNulsShown(std::string text) {
  for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 2)) {
    text.replace(at, 1, "\\0");
  }
  return text;
}

class CsvListing : public Listing {
 public:
  explicit CsvListing(bool exact) : exact_(exact) {}

  void WriteStart(TextOutput& out) override { out.KeepLineFeedsAsGiven(); }

  void WriteRows(TextOutput& out, std::string_view shownPath, const CacheIndex& index) override {
    // The heading comes with the first file that has rows to give, so that a run in which no file could
    // be read prints nothing at all.
    if (!headed_) out << Heading << RecordEnd;
    headed_ = true;
    std::string file;
    AppendCell(file, shownPath);
    const std::uint32_t blockSize = index.header.blockSize();
    // One row and one name of a million, each written into a buffer that the next one reuses.
    std::string row;
    std::string name;
    for (std::size_t i = 0; i < index.entries.size() && !out.lost(); ++i) {
      const EntryRecord& entry = index.entries[i];
      const std::u16string_view stored = index.names[i];
      row.assign(file);
      row += ",entry,";
      AppendDecimal(row, i);
      row += ',';
      AppendDecimal(row, entry.firstBlock);
      row += ',';
      if (blockSize != 0) AppendDecimal(row, EntryBlocks(entry, blockSize).count);
      row += ',';
      AppendDecimal(row, entry.byteLength);
      row += ',';
      name.clear();
      AppendNameAsUtf8(name, NameUnits(stored));
      AppendCell(row, name);
      row += IsTerminated(stored) ? ",true" : ",false";
      row += RecordEnd;
      out << row;
    }
    for (std::size_t i = 0; i < index.extents.size() && !out.lost(); ++i) {
      const BlockExtent& extent = index.extents[i];
      row.assign(file);
      row += ",extent,";
      AppendDecimal(row, i);
      row += ',';
      AppendDecimal(row, extent.firstBlock);
      row += ',';
      AppendDecimal(row, extent.blockCount);
      row += ",,,";
      row += RecordEnd;
      out << row;
    }
  }

  // A CSV table has no place for a file without rows: the message on standard error says it all.
  void WriteFailure(TextOutput&, std::string_view, std::string_view) override {}

 private:
  // A name or path as a field appended to `row`: for a spreadsheet, with NULs shown and no formula to run;
  // exact, as it is.
  void AppendCell(std::string& row, std::string_view text) const {
    if (exact_) return AppendCsvField(row, "", text);
    if (text.find('\0') != std::string_view::npos) {
      return AppendCsvField(row, "", SpreadsheetSafe(WithNulsShown(std::string(text))));
    }
    // SpreadsheetSafe's mark, put before the text without a copy of it.
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    AppendCsvField(row, formula ? "'" : "", text);
  }

  bool exact_;
  bool headed_ = false;
};

}  // namespace

std::string SpreadsheetSafe(std::string text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    text.insert(text.begin(), '\'');
  }
  return text;
}

void AppendCsvField(std::string& out, std::string_view lead, std::string_view text) {
  // One pass over the text (find_first_of looks each character up in the set with a call of its own).
  const auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
  if (std::none_of(text.begin(), text.end(), special)) {
    out += lead;
    out += text;
    return;
  }
  out += '"';
  out += lead;
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string CsvField(std::string text) {
  std::string field;
  AppendCsvField(field, "", text);
  return field;
}

std::unique_ptr<Listing> MakeCsvListing(bool exact) { return std::make_unique<CsvListing>(exact); }

}  // namespace zentrel::inspect
