#include "unpack/command_line.h"

#include <array>
#include <string>

#include "platform/option_arguments.h"
#include "platform/path_text.h"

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
  Json,
  Help,
  Version
};

// An option, by its letter (none for the long-only ones) and its word; `value` names what follows an
// option that takes one, for the message when it is missing.
struct OptionName {
  Option option;
  char letter;
  std::string_view word;
  std::string_view value;
};

constexpr std::array<OptionName, 11> Options = {{
    {Option::List, 'l', "list", {}},
    {Option::Test, 't', "test", {}},
    {Option::ToStandardOutput, 'p', "to-stdout", {}},
    {Option::Directory, 'd', "directory", "a folder"},
    {Option::Overwrite, 'o', "overwrite", {}},
    {Option::NeverOverwrite, 'n', "never-overwrite", {}},
    {Option::Quiet, 'q', "quiet", {}},
    {Option::Exclude, 'x', "exclude", "a pattern"},
    {Option::Json, 0, "json", {}},
    {Option::Help, 'h', "help", {}},
    {Option::Version, 0, "version", {}},
}};

const OptionName* ByLetter(NativeChar unit) {
  for (const OptionName& name : Options) {
    if (name.letter != 0 && unit == static_cast<NativeChar>(name.letter)) return &name;
  }
  return nullptr;
}

const OptionName* ByWord(const NativeString& word) {
  for (const OptionName& name : Options) {
    if (ArgumentIs(NativePath(word), name.word)) return &name;
  }
  return nullptr;
}

// The options as they were given, gathered before their combinations are checked.
class OptionsRead {
 public:
  explicit OptionsRead(Request& request) : request_(request) {}

  // Takes one option (`shown` as it was typed) and its value when it has one. False, with `problem` set,
  // for an option given twice where only one can hold.
  bool Take(const OptionName& name, std::string_view shown, const NativePath* value, std::string& problem) {
    switch (name.option) {
      case Option::List:
      case Option::Test:
      case Option::ToStandardOutput:
        modes_[static_cast<std::size_t>(name.option)] = true;
        break;
      case Option::Directory:
        if (request_.directory) {
          problem = std::string(shown) + " given twice";
          return false;
        }
        request_.directory = *value;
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
        request_.exclusions.push_back(*value);
        break;
      case Option::Json:
        request_.json = true;
        break;
      case Option::Help:
        request_.help = true;
        break;
      case Option::Version:
        request_.version = true;
        break;
    }
    return true;
  }

  // The mode and the treatment of existing files; false, with `problem` set, for options that exclude
  // one another.
  bool Settle(std::string& problem) {
    constexpr std::array<std::string_view, 3> ModeLetters = {"-l", "-t", "-p"};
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
};

}  // namespace

std::optional<Request> ParseCommandLine(const std::vector<NativePath>& arguments, std::string& problem) {
  Request request;
  OptionsRead options(request);
  bool optionsEnded = false;
  bool haveCache = false;
  const auto valueAfter = [&arguments](std::size_t& i) -> std::optional<NativePath> {
    if (i + 1 == arguments.size()) return std::nullopt;
    return arguments[++i];
  };
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const NativePath& argument = arguments[i];
    const NativeString& units = argument.native();
    if (!optionsEnded && IsWindowsHelpQuestion(argument)) {
      request.help = true;
    } else if (optionsEnded || !LooksLikeOption(argument)) {
      if (haveCache) {
        request.patterns.push_back(argument);
      } else {
        request.cache = argument;
        haveCache = true;
      }
    } else if (ArgumentIs(argument, "--")) {
      optionsEnded = true;
    } else if (units[1] == static_cast<NativeChar>('-')) {
      // --word, --word=VALUE, or --word VALUE
      const std::size_t equals = units.find(static_cast<NativeChar>('='));
      const NativeString word = units.substr(2, equals == NativeString::npos ? NativeString::npos : equals - 2);
      const OptionName* name = ByWord(word);
      const std::string shown = "--" + PathText(NativePath(word));
      if (!name) {
        problem = "unknown option " + shown;
        return std::nullopt;
      }
      std::optional<NativePath> value;
      if (name->value.empty()) {
        if (equals != NativeString::npos) {
          problem = shown + " takes no value";
          return std::nullopt;
        }
      } else {
        value = equals != NativeString::npos ? std::optional<NativePath>(units.substr(equals + 1)) : valueAfter(i);
        if (!value) {
          problem = shown + " needs " + std::string(name->value);
          return std::nullopt;
        }
      }
      if (!options.Take(*name, shown, value ? &*value : nullptr, problem)) return std::nullopt;
    } else {
      // -abc: letters, the first that takes a value taking the rest of the argument, or the next one
      for (std::size_t at = 1; at < units.size(); ++at) {
        const OptionName* name = ByLetter(units[at]);
        if (!name) {
          problem = "unknown option -" + PathText(NativePath(units.substr(at, 1)));
          if (units.size() > 2) problem += " in " + PathText(argument);
          return std::nullopt;
        }
        const std::string shown = std::string("-") + name->letter;
        std::optional<NativePath> value;
        if (!name->value.empty()) {
          value = at + 1 < units.size() ? std::optional<NativePath>(units.substr(at + 1)) : valueAfter(i);
          if (!value) {
            problem = shown + " needs " + std::string(name->value);
            return std::nullopt;
          }
          at = units.size();
        }
        if (!options.Take(*name, shown, value ? &*value : nullptr, problem)) return std::nullopt;
      }
    }
  }
  if (request.help || request.version) return request;
  if (!options.Settle(problem)) return std::nullopt;
  if (!haveCache) {
    problem = "no cache file named";
    return std::nullopt;
  }
  return request;
}

namespace {

constexpr std::string_view Usage =
    "Usage: zentrel-unpack [-l | -t | -p] [-d DIR] [-o | -n] [-q] [-x PATTERN]... [--json] CACHE [PATTERN...]\n";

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
    "Exit status: 0 when everything selected was written, tested or listed; 1 when an entry was\n"
    "skipped or failed, a file was left alone, a pattern matched nothing, or the cache cannot be\n"
    "read; 2 for bad usage, and for -p when standard output is a terminal.\n";

}  // namespace

std::string_view UsageLine() { return Usage; }

std::string_view HelpText() {
  static const std::string text = std::string(Usage) + std::string(HelpBody) +
                                  (BuiltForWindows ? std::string(HelpOnWindows) : std::string()) + std::string(HelpEnd);
  return text;
}

NativePath DefaultDirectory(const NativePath& cache, const NativePath& base, unsigned attempt) {
  const NativePath name = cache.filename();
  NativePath folder = name.stem();
  if (name.empty() || !name.has_extension() || name.stem().empty()) {
    folder = name.empty() ? NativePath("cache") : name;
    folder += ".unpacked";
  }
  if (attempt > 1) folder += " (" + std::to_string(attempt) + ")";
  return base / folder;
}

}  // namespace zentrel::unpack
