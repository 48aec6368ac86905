#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "index/cache_index.h"
#include "inspect/command_line.h"
#include "text/text_output.h"

namespace zentrel::inspect {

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
// and paths in the form asked for.
std::unique_ptr<Listing> MakeCsvListing(CsvForm form);

// One JSON object a line per entry and per extent, and one for each file that gave no rows.
std::unique_ptr<Listing> MakeNdjsonListing();

// A text cell made safe for a spreadsheet: one that a spreadsheet would take as a formula (it begins
// with =, +, -, @, a tab or a carriage return) gets a leading apostrophe.
std::string SpreadsheetSafe(std::string text);

// A CSV field: in double quotes, each quote doubled, when it holds a comma, a quote, CR or LF.
std::string CsvField(std::string text);

}  // namespace zentrel::inspect
