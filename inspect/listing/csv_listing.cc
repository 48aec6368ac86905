#include <algorithm>
#include <optional>

#include "inspect/listing/listing.h"
#include "inspect/model/block_ranges.h"
#include "text/name_text.h"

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
    const std::string file = Cell(std::string(shownPath));
    const std::uint32_t blockSize = index.header.blockSize();
    std::string row;
    for (std::size_t i = 0; i < index.entries.size() && !out.lost(); ++i) {
      const EntryRecord& entry = index.entries[i];
      const std::u16string_view stored = index.names[i];
      row = file + ",entry," + std::to_string(i) + ',' + std::to_string(entry.firstBlock) + ',';
      if (blockSize != 0) row += std::to_string(EntryBlocks(entry, blockSize).count);
      row += ',' + std::to_string(entry.byteLength) + ',';
      row += Cell(NameAsUtf8(NameUnits(stored)).text);
      row += IsTerminated(stored) ? ",true" : ",false";
      out << row << RecordEnd;
    }
    for (std::size_t i = 0; i < index.extents.size() && !out.lost(); ++i) {
      const BlockExtent& extent = index.extents[i];
      row = file + ",extent," + std::to_string(i) + ',' + std::to_string(extent.firstBlock) + ',' +
            std::to_string(extent.blockCount) + ",,,";
      out << row << RecordEnd;
    }
  }

  // A CSV table has no place for a file without rows: the message on standard error says it all.
  void WriteFailure(TextOutput&, std::string_view, std::string_view) override {}

 private:
  // A name or path as a field: for a spreadsheet, with NULs shown and no formula to run; exact, as it is.
  std::string Cell(std::string text) const {
    return CsvField(exact_ ? std::move(text) : SpreadsheetSafe(WithNulsShown(std::move(text))));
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

std::string CsvField(std::string text) {
  // One pass over the text (find_first_of looks each character up in the set with a call of its own).
  const auto special = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
  if (std::none_of(text.begin(), text.end(), special)) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::unique_ptr<Listing> MakeCsvListing(bool exact) { return std::make_unique<CsvListing>(exact); }

}  // namespace zentrel::inspect
