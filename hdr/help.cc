/*
 * Answers a first argument that asks for help or for the version, and leaves other command lines
 * to the caller. The argument is looked up in a small option table, and a file of the same name
 * takes precedence over the option. The help text is one shared start joined to an end chosen by
 * platform, built on first use and kept for the rest of the run.
 */
#include "hdr/help.h"

#include <array>
#include <string>
#include <string_view>

#include "cli/option_table.h"
#include "cli/program_front.h"
#include "platform/system_kind.h"

namespace zentrel::hdr {
namespace {

constexpr std::string_view HelpStart =
    "zentrel-hdr writes the index of a zentrel block-cache file (its header and tables), and nothing\n"
    "else, to a new file. The cache itself is only read.\n"
    "\n"
    "Usage: zentrel-hdr CACHE [OUTPUT]\n"
    "  CACHE    the cache file to read; dropping a cache onto the program names it\n"
    "  OUTPUT   the file to write the index to. Without it the index goes to \"zentrel.cache.hdr\"\n"
    "           in the program's own folder, replacing the one an earlier run left there.\n"
    "           Installed system-wide (in /usr/bin, Program Files), name an OUTPUT you may write.\n"
    "\n";

// The rules for dropped and named outputs restate what WhyRefused in hdr/extraction.cc decides, so
// a change there needs one here.
constexpr std::string_view HelpEndOnWindows =
    "When two files are dropped onto the program, the second is the OUTPUT, and it is replaced only\n"
    "when it is an earlier extraction: a cache or any other file is refused (\"Can not open\" it).\n"
    "Named on a command line, an OUTPUT is replaced unless it is a zentrel cache or index other than an\n"
    "earlier extraction (a later version's, one cut short, an unfinished save's too).\n"
    "\n"
    "  --help, -h, /?   show this help\n"
    "  --version        show the version\n";

constexpr std::string_view HelpEndElsewhere =
    "When two files are dropped onto the program, the second is the OUTPUT. If that second file is a\n"
    "zentrel cache, or any zentrel index but an earlier extraction (a later version's, one cut short, an\n"
    "unfinished save's), it is refused (\"Can not open\" it) rather than overwritten.\n"
    "\n"
    "  --help, -h   show this help\n"
    "  --version    show the version\n";

// The options zentrel-hdr answers, each only as its whole first argument.
enum class Option { Help, Version };

constexpr std::array<OptionSpec, 2> Options = {{
    {.id = int(Option::Help), .letter = 'h', .word = "help", .windowsQuestion = true},
    {.id = int(Option::Version), .word = "version"},
}};

const ProgramText& Program() {
  // Must stay above `program`, whose initializer reads it; being static, it lives as long as
  // `program` does.
  static const std::string help =
      std::string(HelpStart) + std::string(BuiltForWindows ? HelpEndOnWindows : HelpEndElsewhere);
  static const ProgramText program{.name = "zentrel-hdr", .usage = "Usage: zentrel-hdr CACHE [OUTPUT]\n", .help = help};
  return program;
}

}  // namespace

std::optional<int> AnswerHelpOrVersion(const std::vector<NativePath>& arguments, Environment env) {
  // Element 0 is the program itself, so a question needs at least two arguments.
  if (arguments.size() < 2) return std::nullopt;
  const OptionSpec* option = OptionNamedBy(arguments[1], Options);
  // No value means "not a question": with a file called "--help" in the current folder,
  // "zentrel-hdr --help" takes it as the cache.
  if (!option) return std::nullopt;
  // A name that cannot even be looked up will not open either: the question is the likelier meaning.
  if (env.files.Exists(arguments[1])) return std::nullopt;
  // Any option other than Help is answered as Version, so a third table entry needs its own case
  // here.
  return AnswerQuestion(env.console, Program(),
                        static_cast<Option>(option->id) == Option::Help ? Question::Help : Question::Version);
}

}  // namespace zentrel::hdr
