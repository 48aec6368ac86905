#pragma once

#include <string_view>

#include "platform/environment.h"

namespace zentrel {

// What a person may ask a program instead of giving it work.
enum class Question { Help, Version };

// What a program says of itself.
struct ProgramText {
  std::string_view name;   // "zentrel-unpack", the start of each of its messages
  std::string_view usage;  // its usage lines, each ending in a line feed
  std::string_view help;   // the whole text of --help
};

// "NAME: text" on standard error, a line of its own.
void PrintError(Console& console, std::string_view program, std::string_view text);

// The help or "NAME VERSION" on standard output. Returns the exit status: 0, or 1 when the answer could
// not be written (a full disk, a closed pipe), since then nobody received it.
int AnswerQuestion(Console& console, const ProgramText& program, Question question);

// A command line that does not say what to do: the problem, the usage lines and where to read more, on
// standard error. Returns the exit status of bad usage, 2.
int AnswerBadUsage(Console& console, const ProgramText& program, std::string_view problem);

// Writes out what standard output still buffers: true when all that was printed there arrived; otherwise
// says "NAME: the output could not be written" and gives false, so that a run whose output is its result
// does not end as if it had succeeded.
bool FlushOutputOrSay(Console& console, std::string_view program);

}  // namespace zentrel
