#include "inspect/command_line.h"

#include "cli/option_arguments.h"
#include "platform/path_text.h"
#include "platform/system_kind.h"

namespace zentrel::inspect {
namespace {

// A comparison has one shape: two files, or one and what a save of it would write; its report stands alone.
std::optional<InspectRequest> DiffRequest(InspectRequest request, std::string& problem) {
  if (request.help || request.version) return request;
  if (!request.diff) {
    problem = "--data goes with --diff";
    return std::nullopt;
  }
  if (request.entries || request.check || request.header || request.csv || request.ndjson) {
    problem = "--diff takes no other option than --json, --data and --plan";
    return std::nullopt;
  }
  if (request.plan && request.data) {
    problem = "--data compares the data of two caches; --diff --plan has one cache, and a save writes no data";
    return std::nullopt;
  }
  const std::size_t files = request.plan ? 1 : 2;
  if (request.files.size() != files) {
    problem = request.plan ? "--diff --plan compares one file with what a save of it would write: name one file"
                           : "--diff compares two files: name the old one and the new one";
    return std::nullopt;
  }
  return request;
}

}  // namespace

std::optional<InspectRequest> ParseCommandLine(const std::vector<NativePath>& arguments, std::string& problem) {
  InspectRequest request;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const NativePath& argument = arguments[i];
    if (!optionsEnded && IsWindowsHelpQuestion(argument)) {
      request.help = true;
    } else if (optionsEnded || !LooksLikeOption(argument)) {
      request.files.push_back(argument);
    } else if (ArgumentIs(argument, "--")) {
      optionsEnded = true;
    } else if (ArgumentIs(argument, "--json")) {
      request.json = true;
    } else if (ArgumentIs(argument, "--entries")) {
      request.entries = true;
    } else if (ArgumentIs(argument, "--check")) {
      request.check = true;
    } else if (ArgumentIs(argument, "--header")) {
      request.header = true;
    } else if (ArgumentIs(argument, "--plan")) {
      request.plan = true;
    } else if (ArgumentIs(argument, "--diff")) {
      request.diff = true;
    } else if (ArgumentIs(argument, "--data")) {
      request.data = true;
    } else if (ArgumentIs(argument, "--csv") || ArgumentIs(argument, "--csv=spreadsheet")) {
      request.csv = true;
      request.csvForm = CsvForm::Spreadsheet;
    } else if (ArgumentIs(argument, "--csv=exact")) {
      request.csv = true;
      request.csvForm = CsvForm::Exact;
    } else if (ArgumentIs(argument, "--ndjson")) {
      request.ndjson = true;
    } else if (ArgumentIs(argument, "--html")) {
      // The page's file is the next argument, "-" for standard output. One that looks like an option is
      // taken for a forgotten OUT rather than for a file of that name ("./--x" names such a file).
      if (i + 1 == arguments.size() || LooksLikeOption(arguments[i + 1])) {
        problem = "--html needs the page's file next: --html OUT.html, or --html - for standard output";
        return std::nullopt;
      }
      const NativePath& out = arguments[++i];
      request.page = ArgumentIs(out, "-") ? PageTarget::StandardOutput : PageTarget::NamedFile;
      if (request.page == PageTarget::NamedFile) request.pagePath = out;
    } else if (ArgumentIs(argument, "--help") || ArgumentIs(argument, "-h")) {
      request.help = true;
    } else if (ArgumentIs(argument, "--version")) {
      request.version = true;
    } else {
      problem = "unknown option " + PathText(argument);
      return std::nullopt;
    }
  }
  // A listing is a table for another program to read: a summary or a second listing in the same stream
  // would break it.
  const bool reports = request.json || request.entries || request.check || request.header || request.plan;
  if ((request.csv || request.ndjson) && (reports || (request.csv && request.ndjson))) {
    problem = "--csv and --ndjson each list the tables alone, without any other option";
    return std::nullopt;
  }
  // A page is the picture of one cache, and already holds every report.
  if (request.page != PageTarget::None && (reports || request.csv || request.ndjson || request.diff || request.data)) {
    problem = "--html writes a page that holds every report, without any other option";
    return std::nullopt;
  }
  if (request.diff || request.data) return DiffRequest(std::move(request), problem);
  if (request.files.empty() && !request.help && !request.version) {
    problem = "no file named";
    return std::nullopt;
  }
  if (request.page != PageTarget::None && request.files.size() > 1 && !request.help && !request.version) {
    problem = "--html writes the page of one file, not of " + std::to_string(request.files.size());
    return std::nullopt;
  }
  return request;
}

std::optional<InspectRequest> DroppedCacheRequest(const std::vector<NativePath>& arguments, bool consoleIsOwn) {
  if (!consoleIsOwn || arguments.size() != 2 || LooksLikeOption(arguments[1]) || IsWindowsHelpQuestion(arguments[1])) {
    return std::nullopt;
  }
  InspectRequest request;
  request.page = PageTarget::BesideTheCache;
  request.files = {arguments[1]};
  return request;
}

namespace {

constexpr std::string_view Usage =
    "Usage: zentrel-inspect [--json] [--entries] [--header] [--plan] [--check] FILE...\n"
    "       zentrel-inspect --csv[=exact]|--ndjson FILE...\n"
    "       zentrel-inspect --diff [--json] [--data] OLD NEW\n"
    "       zentrel-inspect --diff --plan [--json] FILE\n"
    "       zentrel-inspect --html OUT.html|- FILE\n";

constexpr std::string_view HelpStart =
    "Shows what the index of a zentrel cache holds: of cache files and of extracted index files alike.\n"
    "Only reads; writes to no file but the page that --html names.\n"
    "\n"
    "Without options, a summary of each file: the header's fields and what the entries and extents use.\n"
    "  --entries   also list every entry (index, first block, length, blocks, name) and every extent\n"
    "  --header    also show all 132 header bytes, field by field, and where each table lies in the file\n"
    "  --plan      also show what a save (an extraction) would do: the area's growth, the rows it would\n"
    "              remove or shorten, the usage before and after, or why it would refuse\n"
    "  --check     also report what a sound index does not have: the save-in-progress flag, a zero block\n"
    "              size or capacity, an index longer than its area, a save that would grow the area\n"
    "              or be refused, entries or extents in the index area, overlapping one another, beyond\n"
    "              the capacity, or (in a cache file) beyond the end of the file\n"
    "  --json      the same as JSON: an array of one document per file, however many files there are\n"
    "  --csv, --csv=spreadsheet\n"
    "              only the entries and then the extents, as one CSV table (RFC 4180) for a spreadsheet to\n"
    "              open, the default form: a name or path that a spreadsheet would run as a formula (one\n"
    "              that begins with =, +, -, @, a tab or CR) gets an apostrophe before it, a NUL is \\0\n"
    "  --csv=exact the same table with every name and path exactly as it is, for sqlite3, Python and other\n"
    "              programs that load data (never open this form in a spreadsheet: a name can be a formula)\n"
    "  --ndjson    only the entries and then the extents, one JSON object a line\n"
    "  --diff      compare two indexes, OLD and NEW (caches or extracted index files in any mix): the header\n"
    "              fields and bytes that differ, then the entries and extents added, removed and changed\n"
    "              (moved, resized, renamed, their trimmed or carried words changed), with their old and\n"
    "              new values and row numbers, after a summary line; with --json as one document; with\n"
    "              --plan, FILE against what a save (an extraction) of it would write\n"
    "  --data      with --diff, when both are caches: also compare each matched entry's data\n"
    "  --html OUT  only a page to open in a browser, written to OUT (- for standard output): a map of\n"
    "              the blocks, the header's bytes, the tables to sort and filter by a name pattern, the\n"
    "              findings and the save plan; one self-contained file that loads nothing else. An\n"
    "              existing OUT is replaced, unless it is a zentrel cache or index file\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

constexpr std::string_view HelpOnWindows = "  /?          show this help and exit, as --help does\n";

constexpr std::string_view HelpEnd =
    "  --          every argument after it is a file\n"
    "\n"
    "Names are shown in double quotes, with \\\\, \\\", \\0 (NUL), \\xHH and \\uHHHH for characters that\n"
    "would not show as themselves; a name that lacks its terminating NUL is marked.\n"
    "\n"
    "A cache dropped onto zentrel-inspect.exe in Windows gets its page beside it, as NAME.html (or\n"
    "NAME (2).html and so on, never replacing a file), opened in the default browser.\n"
    "\n"
    "--diff matches rows as a person would, in passes over the rows that earlier passes left unmatched:\n"
    "entries by name where a name occurs once on each side; then by all their values (rows that stayed\n"
    "as they were); by name and first block; by name and the block where the data ends (a row that a\n"
    "save shortened); by first block in the same place between matched rows (a renamed row); by name in\n"
    "the same place, in table order (empty and repeated names). Extents by first block and length, by\n"
    "first block, then by the block where they end. A row matched to none is added or removed. Row\n"
    "numbers alone are no change: a row that moved up because an earlier one was removed is not listed;\n"
    "rows that stand in another order are reported once.\n"
    "\n"
    "Exit status: 0 when all is well, 1 when a check finds something or a file cannot be opened or\n"
    "loaded, 2 for bad usage. With --diff as diff(1) and cmp(1) give it: 0 when nothing differs, 1 when\n"
    "something does, 2 for bad usage or trouble (a file that does not open or load, with the reason).\n";

}  // namespace

std::string_view UsageLine() { return Usage; }

std::string_view HelpText() {
  static const std::string text = std::string(Usage) + std::string(HelpStart) +
                                  (BuiltForWindows ? std::string(HelpOnWindows) : std::string()) + std::string(HelpEnd);
  return text;
}

}  // namespace zentrel::inspect
