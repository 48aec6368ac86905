/*
 * Answers a request for help or for the version when it is the first argument and no existing file
 * has that name. A result of 0 means the answer was printed and flushed; an empty result leaves
 * the arguments to the caller for an ordinary run. The platform decides both the help's wording
 * and the spellings accepted.
 */
#include "tool/help.h"

#include <filesystem>
#include <string_view>

#include "platform/console.h"
#include "zentrel/version.h"

namespace zentrel {
namespace {

// The adjacent literals join into one, and each platform branch ends the statement with its own
// semicolon. An option listed here works only if QuestionOf matches it.
constexpr std::string_view HelpText =
    "zentrel-hdr writes the index of a zentrel block-cache file (its header and tables), and nothing\n"
    "else, to a new file. The cache itself is only read.\n"
    "\n"
    "Usage: zentrel-hdr CACHE [OUTPUT]\n"
    "  CACHE    the cache file to read; dropping a cache onto the program names it\n"
    "  OUTPUT   the file to write the index to. Without it the index goes to \"zentrel.cache.hdr\"\n"
    "           in the program's own folder, replacing the one an earlier run left there.\n"
    "\n"
#ifdef _WIN32
    "When two files are dropped onto the program, the second is the OUTPUT, and it is replaced only\n"
    "when it is an earlier extraction: a cache or any other file is refused (\"Can not open\" it).\n"
    "Named on a command line, an OUTPUT is replaced unless it is a zentrel cache.\n"
    "\n"
    "  --help, -h, /?   show this help\n"
    "  --version        show the version\n";
#else
    "When two files are dropped onto the program, the second is the OUTPUT. If that second file is a\n"
    "zentrel cache, it is refused (\"Can not open\" it) rather than overwritten.\n"
    "\n"
    "  --help, -h   show this help\n"
    "  --version    show the version\n";
#endif

// Joined by the compiler, so ZENTREL_VERSION must expand to a string literal.
constexpr std::string_view VersionText = "zentrel-hdr " ZENTREL_VERSION "\n";

enum class Question { None, Help, Version };

Question QuestionOf(const NativeString& argument) {
  using Text = std::basic_string_view<NativeChar>;
  // Compared whole and by case: "--Help" or "--help=x" is no question and stays a path.
  const Text text = argument;
#ifdef _WIN32
  if (text == L"--help" || text == L"-h" || text == L"/?") return Question::Help;
  if (text == L"--version") return Question::Version;
#else
  if (text == "--help" || text == "-h") return Question::Help;
  if (text == "--version") return Question::Version;
#endif
  return Question::None;
}

}  // namespace

std::optional<int> AnswerHelpOrVersion(const std::vector<NativePath>& arguments) {
  // The first element is the program itself, so a question needs a second one.
  if (arguments.size() < 2) return std::nullopt;
  const Question question = QuestionOf(arguments[1].native());
  if (question == Question::None) return std::nullopt;
  // A name that cannot even be looked up will not open either: the question is the likelier meaning.
  std::error_code lookupFailed;
  // A file named "-h" in the current folder is therefore treated as a path. The error_code
  // overload returns false on a failed lookup instead of throwing.
  if (std::filesystem::exists(arguments[1], lookupFailed)) return std::nullopt;
  PrintText(question == Question::Help ? HelpText : VersionText);
  FlushOutput();
  return 0;
}

}  // namespace zentrel
