#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/program_front.h"
#include "inspect/diff/diff_run.h"
#include "inspect/listing/listing.h"
#include "inspect/page/page_output.h"
#include "inspect/report/report_run.h"
#include "inspect/tree/tree_run.h"
#include "platform/native_path.h"

namespace zentrel::inspect {

// What one run of zentrel-inspect is asked to do: one of its features, with the options that feature
// takes and no others, so that a request can hold no combination that does not go together.
using InspectRequest = std::variant<ReportRequest, ListingRequest, PageRequest, DiffRequest, TreeRequest>;

// What a command line asks: an answer about the program (--help, --version), or a run.
using Command = std::variant<Question, InspectRequest>;

// Reads the arguments after argument 0 by the grammar every program shares (cli/option_table.h):
// options before, between or after the files, values after "=" or next ("--html=OUT", "--html OUT"),
// "--csv=exact", "--" to make every later argument a file, and "/?" on Windows. Nothing, with `problem`
// saying why, for an unknown option, a listing (--csv, --ndjson) asked for with any other report, --html
// without its OUT, with any other report or with other than one file, or when no file is named (unless
// help or the version is asked for). --diff takes --json, --data or --plan besides, and two files (one
// with --plan). --tree takes --json and --depth N besides, and any number of files.
std::optional<Command> ParseCommandLine(const std::vector<NativePath>& arguments, std::string& problem);

// A cache dropped onto the program: its console is its own (a window opened for this run) and the only
// argument is a file, not an option. Its page is then written beside it and opened, since a window that
// shows a report only until a key is pressed is a poor place to read one.
std::optional<PageRequest> DroppedCacheRequest(const std::vector<NativePath>& arguments, bool consoleIsOwn);

// What zentrel-inspect says of itself: its name, its usage lines (the reports, the listings, --diff and
// the page) and its help.
const ProgramText& Program();

}  // namespace zentrel::inspect
