#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path.h"

namespace zentrel {

// Whether an option takes a value, and where from.
enum class OptionValue {
  None,      // "--json", "-l"; "--json=1" is refused
  Required,  // "-dDIR", "-d DIR", "--directory=DIR", "--directory DIR"
  Optional,  // only attached to the word, "--csv=exact"; "--csv" alone has none, and the next argument is its own
};

// One option of a program's table.
struct OptionSpec {
  int id = 0;             // the program's own name for it, an enum's value
  char letter = 0;        // "-l", 0 for an option with a word alone
  std::string_view word;  // "--list", empty for an option with a letter alone
  OptionValue value = OptionValue::None;
  std::string_view valueName;    // what a required value is, for the message when it is missing: "a folder"
  bool windowsQuestion = false;  // "/?" asks for it on Windows (the help)
};

// One option as the command line gave it.
struct GivenOption {
  const OptionSpec& known;          // the option as the program's table knows it
  std::string shown;                // as typed, without its value: "-d", "--directory", "/?"
  std::optional<NativePath> value;  // its value's units exactly, whatever they are
  bool valueIsNext = false;         // the value is the argument after the option rather than attached
};

// Reads the arguments after argument 0 as a POSIX utility does, with GNU's long options: short options
// grouped ("-lq"), a value attached ("-dDIR") or the next argument ("-d DIR"), long forms with their
// value after "=" or next ("--directory=DIR", "--directory DIR"), an optional value only after "="
// ("--csv=exact"), options anywhere, and "--" making every later argument an operand. A "-" alone is an
// operand; on Windows "/?" is the option that answers it. Calls `take` for each option and `operand` for
// each other argument, in their order. False, with `problem` saying why, for an unknown option, an option
// without the value it needs or with one it does not take, or when `take` refuses (and sets `problem`).
bool ReadArguments(const std::vector<NativePath>& arguments, std::span<const OptionSpec> options,
                   const std::function<bool(const GivenOption& option, std::string& problem)>& take,
                   const std::function<void(const NativePath& operand)>& operand, std::string& problem);

// The option that `argument` is as a whole ("--help", "-h", "/?" on Windows), or null: for a program
// whose arguments are paths, which only asks whether its first one is a question.
const OptionSpec* OptionNamedBy(const NativePath& argument, std::span<const OptionSpec> options);

}  // namespace zentrel
