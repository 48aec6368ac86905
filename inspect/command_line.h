#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path.h"

namespace zentrel::inspect {

inline constexpr std::string_view ProgramName = "zentrel-inspect";

// Where --html puts the page of the cache.
enum class PageTarget {
  None,            // no page
  StandardOutput,  // "--html -"
  NamedFile,       // "--html OUT.html": `pagePath`
  BesideTheCache,  // a cache dropped onto the program: NAME.html, or NAME (2).html and so on, beside it
};

// The two forms of --csv: for a spreadsheet to open (the default), or exact, for programs that load data.
enum class CsvForm {
  Spreadsheet,  // a cell that a spreadsheet would run as a formula gets an apostrophe; a NUL is \0
  Exact,        // every name and path as it is
};

// What one run of zentrel-inspect is asked to do.
struct InspectRequest {
  bool json = false;
  bool entries = false;
  bool check = false;
  bool header = false;
  bool plan = false;
  // Two indexes compared (or, with `plan`, one with what a save of it would write), with their entries'
  // data when `data` is set too.
  bool diff = false;
  bool data = false;
  // Listings of the tables alone, for other tools; each excludes every other report.
  bool csv = false;
  CsvForm csvForm = CsvForm::Spreadsheet;
  bool ndjson = false;
  // The page of one cache, which excludes every other report.
  PageTarget page = PageTarget::None;
  NativePath pagePath;
  bool help = false;
  bool version = false;
  std::vector<NativePath> files;
};

// Reads the arguments after argument 0. Options may stand before, between or after the files, and "--"
// makes every later argument a file, so that any file name can be given. Nothing, with `problem` saying
// why, for an unknown option, a listing (--csv, --ndjson) asked for with any other report, --html without
// its OUT, with any other report or with other than one file, or when no file is named (unless help or
// the version is asked for). --diff takes --json, --data or --plan besides, and two files (one with
// --plan).
std::optional<InspectRequest> ParseCommandLine(const std::vector<NativePath>& arguments, std::string& problem);

// A cache dropped onto the program: its console is its own (a window opened for this run) and the only
// argument is a file, not an option. Its page is then written beside it and opened, since a window that
// shows a report only until a key is pressed is a poor place to read one.
std::optional<InspectRequest> DroppedCacheRequest(const std::vector<NativePath>& arguments, bool consoleIsOwn);

// "Usage: zentrel-inspect [--json] [--entries] [--header] [--plan] [--check] FILE...\n" and the forms of the
// listings, of --diff and of the page
std::string_view UsageLine();

// The whole text of --help.
std::string_view HelpText();

}  // namespace zentrel::inspect
