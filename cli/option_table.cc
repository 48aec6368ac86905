/*
 * Walks a command line once from left to right, matching it against a program's option table and
 * reporting what it finds through two callbacks. The small lookups at the top give a table row or
 * null, and both public functions share them, so the first matching row wins everywhere. Nothing
 * is collected before it is reported: when a later argument is refused, the callbacks for the
 * earlier ones have already run. Rows are handed on by reference or pointer into the caller's
 * table, which must outlive them.
 */
#include "cli/option_table.h"

#include "cli/option_arguments.h"
#include "platform/path_text.h"

namespace zentrel {
namespace {

const OptionSpec* ByLetter(std::span<const OptionSpec> options, NativeChar unit) {
  for (const OptionSpec& known : options) {
    if (known.letter != 0 && unit == static_cast<NativeChar>(known.letter)) return &known;
  }
  return nullptr;
}

// Rows without a word are skipped, because "--=x" yields an empty word that would otherwise match
// a row with a letter alone.
const OptionSpec* ByWord(std::span<const OptionSpec> options, const NativeString& word) {
  for (const OptionSpec& known : options) {
    if (!known.word.empty() && ArgumentIs(NativePath(word), known.word)) return &known;
  }
  return nullptr;
}

const OptionSpec* WindowsQuestion(std::span<const OptionSpec> options) {
  for (const OptionSpec& known : options) {
    if (known.windowsQuestion) return &known;
  }
  return nullptr;
}

}  // namespace

bool ReadArguments(const std::vector<NativePath>& arguments, std::span<const OptionSpec> options,
                   const std::function<bool(const GivenOption& option, std::string& problem)>& take,
                   const std::function<void(const NativePath& operand)>& operand, std::string& problem) {
  bool optionsEnded = false;
  // Advances the caller's loop index, so the argument taken as a value is not read again. It is
  // taken whatever it looks like: in "-d --json" the value is "--json".
  const auto valueAfter = [&arguments](std::size_t& i) -> std::optional<NativePath> {
    if (i + 1 == arguments.size()) return std::nullopt;
    return arguments[++i];
  };
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const NativePath& argument = arguments[i];
    const NativeString& units = argument.native();
    // Null after "--" or when no row answers "/?", and then "/?" falls through to the operands.
    const OptionSpec* question = optionsEnded ? nullptr : WindowsQuestion(options);
    if (question && IsWindowsHelpQuestion(argument)) {
      if (!take({.known = *question, .shown = "/?"}, problem)) return false;
    } else if (optionsEnded || !LooksLikeOption(argument)) {
      operand(argument);
    } else if (ArgumentIs(argument, "--")) {
      optionsEnded = true;
    } else if (units[1] == static_cast<NativeChar>('-')) {
      // --word, --word=VALUE, or --word VALUE
      const std::size_t equals = units.find(static_cast<NativeChar>('='));
      const bool attached = equals != NativeString::npos;
      // For "--csv=exact" the "=" is at 5, so the word is the 3 units from 2, "csv", and the value
      // starts at 6.
      const NativeString word = units.substr(2, attached ? equals - 2 : NativeString::npos);
      const OptionSpec* known = ByWord(options, word);
      std::string shown = "--" + PathText(NativePath(word));
      if (!known) {
        problem = "unknown option " + shown;
        return false;
      }
      GivenOption given{.known = *known, .shown = std::move(shown)};
      if (known->value == OptionValue::None && attached) {
        problem = given.shown + " takes no value";
        return false;
      }
      // "--directory=" gives an empty value, which still counts as given.
      if (attached && known->value != OptionValue::None) given.value = NativePath(units.substr(equals + 1));
      if (!attached && known->value == OptionValue::Required) {
        given.value = valueAfter(i);
        given.valueIsNext = true;
        if (!given.value) {
          problem = given.shown + " needs " + std::string(known->valueName);
          return false;
        }
      }
      if (!take(given, problem)) return false;
    } else {
      // -abc: letters, the first that needs a value taking the rest of the argument, or the next one
      for (std::size_t at = 1; at < units.size(); ++at) {
        const OptionSpec* known = ByLetter(options, units[at]);
        if (!known) {
          problem = "unknown option -" + PathText(NativePath(units.substr(at, 1)));
          // "-x" is named alone, while "-lx" adds " in -lx" to show where the letter stood.
          if (units.size() > 2) problem += " in " + PathText(argument);
          return false;
        }
        GivenOption given{.known = *known, .shown = std::string("-") + known->letter};
        if (known->value == OptionValue::Required) {
          if (at + 1 < units.size()) {
            given.value = NativePath(units.substr(at + 1));
          } else {
            given.value = valueAfter(i);
            given.valueIsNext = true;
          }
          if (!given.value) {
            problem = given.shown + " needs " + std::string(known->valueName);
            return false;
          }
          // Ends the letter loop, since the rest of the argument was the value: "-lqdDIR" gives l,
          // q, then d with "DIR".
          at = units.size();
        }
        if (!take(given, problem)) return false;
      }
    }
  }
  return true;
}

const OptionSpec* OptionNamedBy(const NativePath& argument, std::span<const OptionSpec> options) {
  if (IsWindowsHelpQuestion(argument)) return WindowsQuestion(options);
  const NativeString& units = argument.native();
  // The whole rest is looked up as the word, so "--help=x" finds nothing.
  if (units.size() > 2 && units[0] == static_cast<NativeChar>('-') && units[1] == static_cast<NativeChar>('-')) {
    return ByWord(options, units.substr(2));
  }
  if (units.size() == 2 && units[0] == static_cast<NativeChar>('-')) return ByLetter(options, units[1]);
  return nullptr;
}

}  // namespace zentrel
