#include "cli/program_front.h"

#include <string>

#include "zentrel/version.h"

namespace zentrel {
namespace {

constexpr int ExitAnswered = 0;
constexpr int ExitAnswerLost = 1;
constexpr int ExitBadUsage = 2;

constexpr std::string_view TryThe = "Try '";
// Read through a pointer that the compiler must load at run time, so that the text stays whole in the
// program: a constant appended as it is may be stored in pieces of 8 or 16 bytes that cut its words
// (" --help' for mor"), and a package checker reads the program's strings for misspellings.
const char* volatile const HelpForMore = " --help' for more.\n";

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
  std::string text(program.usage);
  text += TryThe;
  text += program.name;
  text += HelpForMore;
  console.PrintErrorText(text);
  return ExitBadUsage;
}

bool FlushOutputOrSay(Console& console, std::string_view program) {
  if (console.FlushOutput()) return true;
  PrintError(console, program, "the output could not be written");
  return false;
}

}  // namespace zentrel
