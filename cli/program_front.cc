#include "cli/program_front.h"

#include <string>

#include "zentrel/version.h"

namespace zentrel {
namespace {

constexpr int ExitAnswered = 0;
constexpr int ExitAnswerLost = 1;
constexpr int ExitBadUsage = 2;

// Read through volatile pointers, so that each literal stays whole in the program: the compiler would
// otherwise write a short constant string as immediate stores cut at any byte, which a package checker
// then reads as misspelt words (lintian: "mor" of " --help' for more.").
const char* volatile TryThe = "Try '";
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
