#include "cli/program_front.h"

#include <string>

#include "zentrel/version.h"

namespace zentrel {
namespace {

constexpr int ExitAnswered = 0;
constexpr int ExitAnswerLost = 1;
constexpr int ExitBadUsage = 2;

constexpr std::string_view TryThe = "Try '";
// Read through a pointer that the compiler cannot see through: a literal whose bytes it knows it copies
// as immediate stores, eight bytes at a time, which cut "more" into a word that a package checker reads as
// misspelt (lintian: "mor", with the libraries built position-independent); read from the program's data,
// the words stay whole.
const char* volatile HelpForMore = " --help' for more.\n";

}  // namespace

void PrintError(Console& console, std::string_view program, std::string_view text) {
  console.PrintErrorText(std::string(program) + ": " + std::string(text) + "\n");
}

int AnswerQuestion(Console& console, const ProgramText& program, Question question) {
  if (question == Question::Help) {
    console.PrintText(program.help);
  } else {
    console.PrintText(std::string(program.name) + " " ZENTREL_VERSION "\n");
  }
  return console.FlushOutput() ? ExitAnswered : ExitAnswerLost;
}

int AnswerBadUsage(Console& console, const ProgramText& program, std::string_view problem) {
  PrintError(console, program.name, problem);
  // Put together piece by piece: each of the words stays whole in the program (a package checker reads
  // them for misspellings).
  std::string text(program.usage);
  text += TryThe;
  text += program.name;
  text += static_cast<const char*>(HelpForMore);
  console.PrintErrorText(text);
  return ExitBadUsage;
}

bool FlushOutputOrSay(Console& console, std::string_view program) {
  if (console.FlushOutput()) return true;
  PrintError(console, program, "the output could not be written");
  return false;
}

}  // namespace zentrel
