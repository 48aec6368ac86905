#include "unpack/command_line.h"

#include <array>
#include <string>

#include "cli/option_table.h"
#include "platform/input_file.h"
#include "platform/system_kind.h"

namespace zentrel::unpack {
namespace {

enum class Option {
  List,
  Test,
  ToStandardOutput,
  Directory,
  Overwrite,
  NeverOverwrite,
  Quiet,
  Exclude,
  Partial,
  Json,
  Help,
  Version
};

constexpr std::array<OptionSpec, 12> Options = {{
    {.id = int(Option::List), .letter = 'l', .word = "list"},
    {.id = int(Option::Test), .letter = 't', .word = "test"},
    {.id = int(Option::ToStandardOutput), .letter = 'p', .word = "to-stdout"},
    {.id = int(Option::Directory),
     .letter = 'd',
     .word = "directory",
     .value = OptionValue::Required,
     .valueName = "a folder"},
    {.id = int(Option::Overwrite), .letter = 'o', .word = "overwrite"},
    {.id = int(Option::NeverOverwrite), .letter = 'n', .word = "never-overwrite"},
    {.id = int(Option::Quiet), .letter = 'q', .word = "quiet"},
    {.id = int(Option::Exclude),
     .letter = 'x',
     .word = "exclude",
     .value = OptionValue::Required,
     .valueName = "a pattern"},
    {.id = int(Option::Partial), .word = "partial"},
    {.id = int(Option::Json), .word = "json"},
    {.id = int(Option::Help), .letter = 'h', .word = "help", .windowsQuestion = true},
    {.id = int(Option::Version), .word = "version"},
}};

// The options as they were given, gathered before their combinations are checked.
class OptionsRead {
 public:
  explicit OptionsRead(Request& request) : request_(request) {}

  // Takes one option and its value when it has one. False, with `problem` set, for an option given twice
  // where only one can hold.
  bool Take(const GivenOption& given, std::string& problem) {
    const auto option = static_cast<Option>(given.known.id);
    switch (option) {
      case Option::List:
      case Option::Test:
      case Option::ToStandardOutput:
        modes_[static_cast<std::size_t>(option)] = true;
        break;
      case Option::Directory:
        if (request_.directory) {
          problem = given.shown + " given twice";
          return false;
        }
        request_.directory = *given.value;
        break;
      case Option::Overwrite:
        overwrite_ = true;
        break;
      case Option::NeverOverwrite:
        keep_ = true;
        break;
      case Option::Quiet:
        request_.quiet = true;
        break;
      case Option::Exclude:
        request_.exclusions.push_back(*given.value);
        break;
      case Option::Partial:
        request_.partial = true;
        break;
      case Option::Json:
        request_.json = true;
        break;
      case Option::Help:
        help_ = true;
        break;
      case Option::Version:
        version_ = true;
        break;
    }
    return true;
  }

  // What was asked of the program itself, when anything was: the help before the version.
  std::optional<Question> question() const {
    if (help_) return Question::Help;
    if (version_) return Question::Version;
    return std::nullopt;
  }

  // The mode and the treatment of existing files; false, with `problem` set, for options that exclude
  // one another.
  bool Settle(std::string& problem) {
    constexpr std::array<std::string_view, 3> ModeLetters = {"-l", "-t", "-p"};
    // Holds the first mode found, in table order rather than as typed: "-p -l" is reported as "-l
    // and -p exclude each other".
    std::string_view first;
    for (std::size_t i = 0; i < ModeLetters.size(); ++i) {
      if (!modes_[i]) continue;
      if (!first.empty()) {
        problem = std::string(first) + " and " + std::string(ModeLetters[i]) + " exclude each other";
        return false;
      }
      first = ModeLetters[i];
    }
    if (overwrite_ && keep_) {
      problem = "-o and -n exclude each other";
      return false;
    }
    request_.mode = modes_[0]   ? Mode::List
                    : modes_[1] ? Mode::Test
                    : modes_[2] ? Mode::ToStandardOutput
                                : Mode::Extract;
    request_.existing = overwrite_ ? ExistingFiles::Overwrite : keep_ ? ExistingFiles::Keep : ExistingFiles::Report;
    if (request_.mode == Mode::ToStandardOutput) {
      // Standard output carries the data alone, and no file is written.
      if (request_.json) {
        problem = "-p writes the entries' data alone to standard output: --json does not go with it";
        return false;
      }
      // One clashing option is named even when several were given: "-p -o -d out" complains of -d
      // alone.
      if (request_.directory || overwrite_ || keep_) {
        problem = std::string("-p writes to standard output, not into a folder: ") +
                  (request_.directory ? "-d"
                   : overwrite_       ? "-o"
                                      : "-n") +
                  " does not go with it";
        return false;
      }
    }
    return true;
  }

 private:
  Request& request_;
  std::array<bool, 3> modes_{};  // -l, -t, -p, in the order of Option
  bool overwrite_ = false;
  bool keep_ = false;
  bool help_ = false;
  bool version_ = false;
};

}  // namespace

std::optional<Command> ParseCommandLine(const std::vector<NativePath>& arguments, std::string& problem) {
  Request request;
  OptionsRead options(request);
  bool haveCache = false;
  const auto take = [&options](const GivenOption& given, std::string& problem) { return options.Take(given, problem); };
  const auto operand = [&](const NativePath& argument) {
    if (haveCache) {
      request.patterns.push_back(argument);
    } else {
      request.cache = argument;
      haveCache = true;
    }
  };
  if (!ReadArguments(arguments, Options, take, operand, problem)) return std::nullopt;
  if (const std::optional<Question> question = options.question()) return *question;
  if (!options.Settle(problem)) return std::nullopt;
  if (!haveCache) {
    problem = "no cache file named: CACHE comes first, then the patterns of the entries to take";
    return std::nullopt;
  }
  return request;
}

namespace {

constexpr std::string_view Usage =
    "Usage: zentrel-unpack [-l | -t | -p] [-d DIR] [-o | -n] [-q] [-x PATTERN]... [--partial] [--json] CACHE "
    "[PATTERN...]\n";

constexpr std::string_view HelpBody =
    "Recovers the entries of a zentrel cache: each entry's data, written to a file of its own.\n"
    "The cache is only read.\n"
    "\n"
    "Without -l, -t or -p, every entry (or those that a PATTERN selects) is written into DIR.\n"
    "  -l, --list             list the entries (index, first block, length, name) and write nothing\n"
    "  -t, --test             test that every entry's data lies inside the file and can be read; write\n"
    "                         nothing\n"
    "  -p, --to-stdout        write the selected entries' data to standard output, one after another in the\n"
    "                         order of their data in the cache, and nothing else there; never to a terminal\n"
    "  -d, --directory DIR    extract into DIR (created when missing, in a folder that exists); by default\n"
    "                         a folder in the current directory named after the cache without its\n"
    "                         extension (NAME.unpacked for a cache without one); beside the cache when it\n"
    "                         was dropped on the program, a new folder each time (NAME (2) and on)\n"
    "  -o, --overwrite        overwrite files that exist (each one stays until its new data is whole)\n"
    "  -n, --never-overwrite  never overwrite: leave existing files alone without complaint\n"
    "                         (without -o or -n an existing file is left alone and reported, status 1)\n"
    "  -x, --exclude PATTERN  leave out the entries that PATTERN selects; may be given more than once\n"
    "  -q, --quiet            print nothing but errors: no summary, no renamings, no progress line\n"
    "                         (the listing of -l and the manifest of --json are still printed)\n"
    "  --partial              keep the bytes that an entry cut short by the end of the file has, where it\n"
    "                         would be skipped: its file holds them, and the entry is reported as\n"
    "                         partial (N of M bytes), which still sets status 1\n"
    "  --json                 print a manifest of every selected entry as JSON instead of the text report;\n"
    "                         a run that fails prints it too, with the message as its \"error\"\n"
    "  -h, --help             show this help and exit\n"
    "  --version              show the version and exit\n";

constexpr std::string_view HelpOnWindows = "  /?                     show this help and exit, as --help does\n";

constexpr std::string_view HelpEnd =
    "  --                     every argument after it is the cache or a pattern\n"
    "\n"
    "Short options may be grouped (-lq), and a value may follow its letter (-dDIR) or its word after =\n"
    "(--directory=DIR).\n"
    "\n"
    "PATTERN selects entries by name: * any characters (/ too), ? one character, [...] one of a set\n"
    "([!...] one outside it); #N selects entry N (counting from 0).\n"
    "\n"
    "Names come from the cache and are not trusted: each becomes a path inside DIR, with / and \\ as\n"
    "separators, roots, drives and .. dropped, characters that a name cannot hold replaced by _,\n"
    "device names such as CON or NUL prefixed with _, and \" (2)\" added where two entries would share\n"
    "a file. The report says which entries were written under another name. Links inside DIR are\n"
    "never followed.\n"
    "\n"
    "A cache in a pipe can be listed (-l) but not extracted or tested: a pipe is read once, from its\n"
    "start, and the entries' data cannot be read again once its index is. Save it to a file first.\n"
    "\n"
    "Exit status: 0 when everything selected was written, tested or listed (-l lists an entry whose\n"
    "data cannot be read, with the reason); 1 when an entry was skipped, partial or failed, a file was\n"
    "left alone, a pattern matched nothing, or the cache cannot be read; 2 for bad usage, and for -p\n"
    "when standard output is a terminal.\n";

}  // namespace

const ProgramText& Program() {
  static const std::string help = std::string(Usage) + std::string(HelpBody) +
                                  (BuiltForWindows ? std::string(HelpOnWindows) : std::string()) + std::string(HelpEnd);
  static const ProgramText program{.name = ProgramName, .usage = Usage, .help = help};
  return program;
}

NativePath DefaultDirectory(const NativePath& cache, const NativePath& base, unsigned attempt) {
  // Standard input has no name to lend the folder: cache.unpacked, as for a cache without one.
  const NativePath name = NamesStandardInput(cache) ? NativePath() : cache.filename();
  NativePath folder = name.stem();
  if (name.empty() || !name.has_extension() || name.stem().empty()) {
    folder = name.empty() ? NativePath("cache") : name;
    folder += ".unpacked";
  }
  if (attempt > 1) folder += " (" + std::to_string(attempt) + ")";
  return base / folder;
}

}  // namespace zentrel::unpack
