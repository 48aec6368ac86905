#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/cache_index.h"
#include "platform/environment.h"
#include "platform/native_path.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// The forms of a listing: --csv for a spreadsheet to open (the default), --csv=exact for programs that
// load data, --ndjson.
enum class ListingForm {
  CsvForSpreadsheets,  // a cell that a spreadsheet would run as a formula gets an apostrophe; a NUL is \0
  CsvExact,            // every name and path as it is
  Ndjson,
};

// The tables of every file as one listing, and nothing else on standard output.
struct ListingRequest {
  ListingForm form = ListingForm::CsvForSpreadsheets;
  std::vector<NativePath> files;
};

// Lists the tables of every file of `request`. Returns the exit status: 0 when every file was listed, 1
// when one could not be opened or loaded or the output could not be written.
int RunListing(const ListingRequest& request, Environment env);

// The tables of an index as a listing for other programs: every entry, then every extent, each row
// naming the file it comes from, so that the listings of several files make one stream.
class Listing {
 public:
  virtual ~Listing() = default;

  // What comes before the first file's rows.
  virtual void WriteStart(TextOutput& out) = 0;
  // The rows of one file; stops early once the output is lost.
  virtual void WriteRows(TextOutput& out, std::string_view shownPath, const CacheIndex& index) = 0;
  // What stands for a file that gave no rows, beside the message on standard error.
  virtual void WriteFailure(TextOutput& out, std::string_view shownPath, std::string_view problem) = 0;
};

// RFC 4180: a heading row, then one row per entry and per extent in one table, CR LF after each; names
// and paths as a spreadsheet may show them, or exactly.
std::unique_ptr<Listing> MakeCsvListing(bool exact);

// One JSON object a line per entry and per extent, and one for each file that gave no rows.
std::unique_ptr<Listing> MakeNdjsonListing();

// A text cell made safe for a spreadsheet: one that a spreadsheet would take as a formula (it begins
// with =, +, -, @, a tab or a carriage return) gets a leading apostrophe.
std::string SpreadsheetSafe(std::string text);

// A CSV field: in double quotes, each quote doubled, when it holds a comma, a quote, CR or LF.
std::string CsvField(std::string text);
// The same appended to `out`, with `lead` put before the text inside the field (a spreadsheet's mark).
void AppendCsvField(std::string& out, std::string_view lead, std::string_view text);

}  // namespace zentrel::inspect
