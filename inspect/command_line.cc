/*
 * Turns the arguments of a run into one checked request, or a question about the program, and
 * holds the usage and help texts. ReadArguments passes options to GivenOptions::Take and files to
 * its list; ParseCommandLine then tests the combinations in a fixed order, and the first test that
 * fails supplies the message. A comparison goes on to DiffCommand, which has tests of its own; any
 * other run goes to RequestOf, which tests nothing and relies on the tests made before it.
 * DroppedCacheRequest stands apart and looks at the raw arguments alone.
 */
#include "inspect/command_line.h"

#include <algorithm>
#include <array>

#include "cli/option_arguments.h"
#include "cli/option_table.h"
#include "inspect/model/program_name.h"
#include "platform/input_file.h"
#include "platform/path_text.h"
#include "platform/system_kind.h"

namespace zentrel::inspect {
namespace {

// The values serve as the `id` of the rows in Options, and Take casts them back to choose its
// case. A new option therefore needs a value here, a row there and a case in Take.
enum class Option {
  Json,
  Entries,
  Check,
  Header,
  Plan,
  Diff,
  Data,
  Stat,
  Quiet,
  Csv,
  Ndjson,
  Html,
  Tree,
  Depth,
  Help,
  Version
};

// What --html says when its OUT is missing: one that looks like an option is taken for a forgotten OUT
// rather than for a file of that name ("./--x" names such a file).
constexpr std::string_view PageFileNeeded = "the page's file next: --html OUT.html, or --html - for standard output";

// What --depth says when its N is missing or is not a number.
constexpr std::string_view DepthNeeded = "the depth of folders to show next: --depth N, 0 for the whole alone";

// The size is written out by hand: a row too many does not compile, but a row too few compiles and
// leaves a default row at the end, so change the number together with the rows. The kind of value
// matters to Take, which dereferences the value of the Required options untested and tests that of
// --csv, where it is Optional.
constexpr std::array<OptionSpec, 16> Options = {{
    {.id = int(Option::Json), .word = "json"},
    {.id = int(Option::Entries), .word = "entries"},
    {.id = int(Option::Check), .word = "check"},
    {.id = int(Option::Header), .word = "header"},
    {.id = int(Option::Plan), .word = "plan"},
    {.id = int(Option::Diff), .word = "diff"},
    {.id = int(Option::Data), .word = "data"},
    {.id = int(Option::Stat), .word = "stat"},
    {.id = int(Option::Quiet), .letter = 'q', .word = "quiet"},
    {.id = int(Option::Csv), .word = "csv", .value = OptionValue::Optional},
    {.id = int(Option::Ndjson), .word = "ndjson"},
    {.id = int(Option::Html), .word = "html", .value = OptionValue::Required, .valueName = PageFileNeeded},
    {.id = int(Option::Tree), .word = "tree"},
    {.id = int(Option::Depth), .word = "depth", .value = OptionValue::Required, .valueName = DepthNeeded},
    {.id = int(Option::Help), .letter = 'h', .word = "help", .windowsQuestion = true},
    {.id = int(Option::Version), .word = "version"},
}};

// The N of --depth N: decimal digits alone. A depth beyond the deepest a name can hold shows every folder.
std::optional<std::size_t> DepthOf(const NativePath& value) {
  const NativeString& units = value.native();
  // Nine digits make at most 999999999, which fits even a 32-bit size_t, so the sum below cannot
  // overflow. The limit is on length, not value: "0000000001" has ten digits and is refused,
  // though it means 1.
  if (units.empty() || units.size() > 9) return std::nullopt;
  std::size_t depth = 0;
  for (NativeChar unit : units) {
    // Refuses signs, spaces and points too, so "-1", "+3" and "1.5" are no depths.
    if (unit < static_cast<NativeChar>('0') || unit > static_cast<NativeChar>('9')) return std::nullopt;
    // Each digit shifts the earlier ones up one decimal place: for "12" the depth goes from 0 to
    // 1, then to 1 * 10 + 2 = 12.
    depth = depth * 10 + static_cast<std::size_t>(unit - static_cast<NativeChar>('0'));
  }
  return depth;
}

// The options as the command line gave them, before their combinations are checked.
struct GivenOptions {
  bool json = false;
  bool entries = false;
  bool check = false;
  bool header = false;
  bool plan = false;
  bool diff = false;
  bool data = false;
  bool stat = false;
  bool quiet = false;
  bool csv = false;
  // Has a meaning only while `csv` is set; false stands for the spreadsheet form, which a bare
  // --csv also means.
  bool csvExact = false;
  bool ndjson = false;
  // Empty when --html was not given, so this also serves as the flag of that option. `pageFile`
  // holds a path only when the target is NamedFile.
  std::optional<PageTarget> page;
  NativePath pageFile;
  bool tree = false;
  // Empty when --depth was not given, which differs from 0, the whole alone. RequestOf hands it to
  // the tree request in this form.
  std::optional<std::size_t> depth;
  bool help = false;
  bool version = false;
  // In the order of the command line; a comparison relies on it to tell the old file from the new
  // one.
  std::vector<NativePath> files;

  // Takes one option; false, with `problem` set, for a value it does not take.
  bool Take(const GivenOption& given, std::string& problem) {
    // An option given twice is no error: a flag is merely set again, and for --csv, --html and
    // --depth the last value counts. The switch has no default, so a compiler that warns of
    // unhandled enumerators can point out an option without its case.
    switch (static_cast<Option>(given.known.id)) {
      case Option::Json:
        json = true;
        break;
      case Option::Entries:
        entries = true;
        break;
      case Option::Check:
        check = true;
        break;
      case Option::Header:
        header = true;
        break;
      case Option::Plan:
        plan = true;
        break;
      case Option::Diff:
        diff = true;
        break;
      case Option::Data:
        data = true;
        break;
      case Option::Stat:
        stat = true;
        break;
      case Option::Quiet:
        quiet = true;
        break;
      case Option::Csv:
        csv = true;
        // Assigned on every --csv rather than only set, so that a later one overrides an earlier
        // one: "--csv=exact --csv" ends as the spreadsheet form.
        csvExact = given.value && ArgumentIs(*given.value, "exact");
        // A bare --csv has no value and passes; of the values given, only "exact" and
        // "spreadsheet" do.
        if (given.value && !csvExact && !ArgumentIs(*given.value, "spreadsheet")) {
          problem = "unknown option --csv=" + PathText(*given.value);
          return false;
        }
        break;
      case Option::Ndjson:
        ndjson = true;
        break;
      case Option::Html:
        // How the value came decides what is refused. As the next argument, one that looks like an
        // option is refused, while after "=" it was plainly meant as a name: "--html --x" fails,
        // "--html=--x" writes to a file of that name. After "=" it is the empty value that fails.
        if ((given.valueIsNext && LooksLikeOption(*given.value)) || (!given.valueIsNext && given.value->empty())) {
          problem = given.shown + " needs " + std::string(PageFileNeeded);
          return false;
        }
        page = ArgumentIs(*given.value, "-") ? PageTarget::StandardOutput : PageTarget::NamedFile;
        // Cleared for standard output, so that "--html a.html --html -" keeps no trace of the
        // first name.
        pageFile = *page == PageTarget::NamedFile ? *given.value : NativePath();
        break;
      case Option::Tree:
        tree = true;
        break;
      case Option::Depth:
        depth = DepthOf(*given.value);
        // Tests whether there is a number, not whether it is zero: --depth 0 passes.
        if (!depth) {
          problem = given.shown + " needs " + std::string(DepthNeeded);
          return false;
        }
        break;
      case Option::Help:
        help = true;
        break;
      case Option::Version:
        version = true;
        break;
    }
    return true;
  }

  std::optional<Question> question() const {
    // Help wins when both are asked for, whatever their order on the command line.
    if (help) return Question::Help;
    if (version) return Question::Version;
    return std::nullopt;
  }

  // The options that make up the one-index report.
  bool reports() const { return json || entries || check || header || plan; }
};

// A comparison has one shape: two files, or one and what a save of it would write; its report stands alone.
std::optional<Command> DiffCommand(const GivenOptions& given, std::string& problem) {
  // Comes before the tests below, so "--diff --help" gets the help although it names no files.
  if (const std::optional<Question> question = given.question()) return *question;
  // The caller comes here for --diff or --data, so without --diff it can only have been --data.
  if (!given.diff) {
    problem = "--data goes with --diff";
    return std::nullopt;
  }
  // --tree and --depth are not looked at here, since the caller has already refused them beside
  // --diff.
  if (given.entries || given.check || given.header || given.csv || given.ndjson) {
    problem = "--diff takes no other option than --json, --data, --plan, --stat, --quiet and --html";
    return std::nullopt;
  }
  if (given.page && (given.json || given.stat || given.quiet)) {
    problem = "--diff --html writes the page of the comparison alone, without --json, --stat or --quiet";
    return std::nullopt;
  }
  // Counts the flags as 0 or 1: --json with --stat makes 2 and is refused; none at all makes 0 and
  // means the whole report.
  if (int(given.json) + int(given.stat) + int(given.quiet) > 1) {
    problem = "--diff writes the whole report, --json the document, --stat the summary or --quiet nothing: choose one";
    return std::nullopt;
  }
  if (given.plan && given.data) {
    problem = "--data compares the data of two caches; --diff --plan has one cache, and a save writes no data";
    return std::nullopt;
  }
  // With --plan the second side is computed from the first, so only one file is named. This test
  // must stay ahead of the request below, which indexes `files` without looking at its size.
  const std::size_t files = given.plan ? 1 : 2;
  if (given.files.size() != files) {
    problem = given.plan ? "--diff --plan compares one file with what a save of it would write: name one file"
                         : "--diff compares two files: name the old one and the new one";
    return std::nullopt;
  }
  // The order of the conditions hides nothing: --plan with --data, and --quiet with --stat, were
  // refused above, so at most one of each pair is set.
  DiffRequest request{.of = given.plan   ? DiffOf::IndexAndItsSave
                            : given.data ? DiffOf::IndexesAndData
                                         : DiffOf::Indexes,
                      .json = given.json,
                      .shown = given.quiet  ? DiffShown::Nothing
                               : given.stat ? DiffShown::Summary
                                            : DiffShown::Whole,
                      .older = given.files[0]};
  // With --plan there is no second file to index, and `newer` keeps its default.
  if (!given.plan) request.newer = given.files[1];
  // Stays empty without --html; the comparison is then not written as a page.
  request.page = given.page;
  request.pageFile = given.pageFile;
  return InspectRequest(std::move(request));
}

// The request that the options make, once they are known to go together.
InspectRequest RequestOf(GivenOptions given) {
  // Each request copies only the options it has a field for, so an option that the tests let
  // through but that has no field here would be dropped without a word. A new option needs either
  // a field or a refusal.
  if (given.tree) return TreeRequest{.json = given.json, .maxDepth = given.depth, .files = std::move(given.files)};
  // Indexing is valid because ParseCommandLine has made sure that exactly one file is named when a
  // page is asked for.
  if (given.page) return PageRequest{.target = *given.page, .out = given.pageFile, .cache = given.files[0]};
  // --csv and --ndjson never arrive together, so testing --ndjson first gives it no precedence
  // over the other.
  if (given.csv || given.ndjson) {
    return ListingRequest{.form = given.ndjson     ? ListingForm::Ndjson
                                  : given.csvExact ? ListingForm::CsvExact
                                                   : ListingForm::CsvForSpreadsheets,
                          .files = std::move(given.files)};
  }
  // Also the outcome when no option was given: every flag is false, which asks for the plain
  // summary.
  return ReportRequest{.json = given.json,
                       .quiet = given.quiet,
                       .entries = given.entries,
                       .header = given.header,
                       .plan = given.plan,
                       .check = given.check,
                       .files = std::move(given.files)};
}

}  // namespace

// Help and the version do not excuse a bad combination: "--help --csv --json" is refused like any
// other. They only lift the tests on how many files are named and, with --diff or --data, those of
// DiffCommand.
std::optional<Command> ParseCommandLine(const std::vector<NativePath>& arguments, std::string& problem) {
  GivenOptions given;
  // Both callbacks write to `given` by reference, so it is complete only once ReadArguments has
  // returned; the tests must not move ahead of that call.
  const auto take = [&given](const GivenOption& option, std::string& problem) { return given.Take(option, problem); };
  const auto file = [&given](const NativePath& argument) { given.files.push_back(argument); };
  if (!ReadArguments(arguments, Options, take, file, problem)) return std::nullopt;
  // Standard input is read once: a second "-" would find it empty and report an empty file.
  if (std::count_if(given.files.begin(), given.files.end(), NamesStandardInput) > 1) {
    problem = "- (standard input) can be read only once: name it once";
    return std::nullopt;
  }
  // A listing is a table for another program to read: a summary or a second listing in the same stream
  // would break it.
  if ((given.csv || given.ndjson) && (given.reports() || (given.csv && given.ndjson))) {
    // Other options beside a listing, such as --tree, --diff, --stat or --quiet, pass this test
    // and are refused by later ones with messages of their own.
    problem = "--csv and --ndjson each list the tables alone, without any other option";
    return std::nullopt;
  }
  // A page is the picture of one cache, and already holds every report; or the picture of a comparison.
  if (given.page && !given.diff && (given.reports() || given.csv || given.ndjson || given.data)) {
    // A page with --diff is left to DiffCommand, which allows --plan and --data beside it.
    problem = "--html writes a page that holds every report, without any other option";
    return std::nullopt;
  }
  // The folders are a view of their own, as a listing is.
  if (given.tree && (given.entries || given.check || given.header || given.plan || given.csv || given.ndjson ||
                     given.page || given.diff || given.data)) {
    // --stat and --quiet are missing from the condition because later tests catch them: --stat
    // needs --diff, and --quiet needs --check, both refused here.
    problem = "--tree shows the folders alone, with no other option than --json and --depth";
    return std::nullopt;
  }
  if (given.depth && !given.tree) {
    problem = "--depth goes with --tree";
    return std::nullopt;
  }
  // Must follow the tests of --tree and --depth, which DiffCommand does not repeat, and precede
  // those of --stat and --quiet, which would refuse what a comparison accepts.
  if (given.diff || given.data) return DiffCommand(given, problem);
  if (given.stat) {
    problem = "--stat goes with --diff: the summary line of a comparison";
    return std::nullopt;
  }
  // The status alone: of a check, whose report it then replaces.
  if (given.quiet && (!given.check || given.json || given.entries || given.header || given.plan || given.csv ||
                      given.ndjson || given.page)) {
    problem = "--quiet goes with --check alone, or with --diff: the status alone, nothing on standard output";
    return std::nullopt;
  }
  const std::optional<Question> question = given.question();
  if (given.files.empty() && !question) {
    // --html takes the next argument as its OUT: a lone file after it was taken for the page's file.
    problem = given.page ? "no file named to draw: --html OUT.html FILE, the page's file first"
                         : "no file named: name a cache or an extracted index file";
    return std::nullopt;
  }
  // Together with the test for no files, this leaves exactly one, which RequestOf takes as the
  // cache to draw.
  if (given.page && given.files.size() > 1 && !question) {
    problem = "--html writes the page of one file, not of " + std::to_string(given.files.size());
    return std::nullopt;
  }
  // Answered before a request is built, since the list of files may be empty here and RequestOf
  // would index it for a page.
  if (question) return *question;
  return RequestOf(std::move(given));
}

std::optional<PageRequest> DroppedCacheRequest(const std::vector<NativePath>& arguments, bool consoleIsOwn) {
  // `arguments` still begins with argument 0, so a size of 2 means one real argument. "/?" is
  // tested on its own so that a question for help is not taken for a dropped file.
  if (!consoleIsOwn || arguments.size() != 2 || LooksLikeOption(arguments[1]) || IsWindowsHelpQuestion(arguments[1])) {
    return std::nullopt;
  }
  // `out` is left at its default, as no name was given. ParseCommandLine never produces this
  // target: --html yields only a named file or standard output.
  return PageRequest{.target = PageTarget::BesideTheCache, .cache = arguments[1]};
}

namespace {

// Serves twice, alone as the usage text and as the start of the help, so a change here shows in
// both.
constexpr std::string_view Usage =
    "Usage: zentrel-inspect [--json] [--entries] [--header] [--plan] [--check] FILE...\n"
    "       zentrel-inspect --csv[=exact]|--ndjson FILE...\n"
    "       zentrel-inspect --check --quiet FILE...\n"
    "       zentrel-inspect --diff [--json|--stat|--quiet] [--data] OLD NEW\n"
    "       zentrel-inspect --diff --plan [--json|--stat|--quiet] FILE\n"
    "       zentrel-inspect --diff [--plan] [--data] --html OUT.html|- OLD [NEW]\n"
    "       zentrel-inspect --tree [--depth N] [--json] FILE...\n"
    "       zentrel-inspect --html OUT.html|- FILE\n";

// Ends inside the list of options, not after it, so that the Windows row and the first row of
// HelpEnd continue the same list. Backslashes are doubled for the compiler: \\0 is printed as \0.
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
    "              --plan, FILE against what a save (an extraction) of it would write; with --html OUT as\n"
    "              a page: both maps of blocks with the changed rows marked, the header fields that\n"
    "              differ and the changed rows' tables to sort and filter (the rows alike are counted)\n"
    "  --data      with --diff, when both are caches: also compare each matched entry's data\n"
    "  --stat      with --diff: only the summary line of counts and the two files\n"
    "  -q, --quiet with --check or --diff: nothing on standard output, the exit status alone (a file that\n"
    "              cannot be read still says why on standard error)\n"
    "  --tree      only where the space goes by folder of the entries' names, as du shows a disk: each\n"
    "              folder with the bytes, blocks and entries below it, each before those inside it and\n"
    "              the folders of one parent largest first; a name is split at '/', or at '\\' when it\n"
    "              holds no '/'; with --json as one document a file\n"
    "  --depth N   with --tree: the folders down to N deep (1 the top ones, 0 the whole alone)\n"
    "  --html OUT  only a page to open in a browser, written to OUT (- for standard output): a map of\n"
    "              the blocks, the header's bytes, the tables to sort and filter by a name pattern, the\n"
    "              findings and the save plan; one self-contained file that loads nothing else. An\n"
    "              existing OUT is replaced, unless it is a zentrel cache or index file\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

// Kept apart because it is joined in only when BuiltForWindows is true.
constexpr std::string_view HelpOnWindows = "  /?          show this help and exit, as --help does\n";

// Begins with the last row of the option list, so it must come directly after the option rows; the
// blank line after that row ends the list.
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

const ProgramText& Program() {
  // Joined once, on the first call, and kept until the program ends, so the reference handed out
  // stays valid between calls. `help` comes before `program` because `program` is initialised from
  // it.
  static const std::string help = std::string(Usage) + std::string(HelpStart) +
                                  (BuiltForWindows ? std::string(HelpOnWindows) : std::string()) + std::string(HelpEnd);
  static const ProgramText program{.name = ProgramName, .usage = Usage, .help = help};
  return program;
}

}  // namespace zentrel::inspect
