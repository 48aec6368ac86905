#include "cli/option_table.h"

#include "cli/option_arguments.h"
#include "platform/path_text.h"

namespace zentrel {
namespace {

const OptionSpec* ByLetter(std::span<const OptionSpec> options, NativeChar unit) {
  for (const OptionSpec& spec : options) {
    if (spec.letter != 0 && unit == static_cast<NativeChar>(spec.letter)) return &spec;
  }
  return nullptr;
}

const OptionSpec* ByWord(std::span<const OptionSpec> options, const NativeString& word) {
  for (const OptionSpec& spec : options) {
    if (!spec.word.empty() && ArgumentIs(NativePath(word), spec.word)) return &spec;
  }
  return nullptr;
}

const OptionSpec* WindowsQuestion(std::span<const OptionSpec> options) {
  for (const OptionSpec& spec : options) {
    if (spec.windowsQuestion) return &spec;
  }
  return nullptr;
}

}  // namespace

bool ReadArguments(const std::vector<NativePath>& arguments, std::span<const OptionSpec> options,
                   const std::function<bool(const GivenOption& option, std::string& problem)>& take,
                   const std::function<void(const NativePath& operand)>& operand, std::string& problem) {
  bool optionsEnded = false;
  const auto valueAfter = [&arguments](std::size_t& i) -> std::optional<NativePath> {
    if (i + 1 == arguments.size()) return std::nullopt;
    return arguments[++i];
  };
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const NativePath& argument = arguments[i];
    const NativeString& units = argument.native();
    const OptionSpec* question = optionsEnded ? nullptr : WindowsQuestion(options);
    if (question && IsWindowsHelpQuestion(argument)) {
      if (!take({.spec = *question, .shown = "/?"}, problem)) return false;
    } else if (optionsEnded || !LooksLikeOption(argument)) {
      operand(argument);
    } else if (ArgumentIs(argument, "--")) {
      optionsEnded = true;
    } else if (units[1] == static_cast<NativeChar>('-')) {
      // --word, --word=VALUE, or --word VALUE
      const std::size_t equals = units.find(static_cast<NativeChar>('='));
      const bool attached = equals != NativeString::npos;
      const NativeString word = units.substr(2, attached ? equals - 2 : NativeString::npos);
      const OptionSpec* spec = ByWord(options, word);
      std::string shown = "--" + PathText(NativePath(word));
      if (!spec) {
        problem = "unknown option " + shown;
        return false;
      }
      GivenOption given{.spec = *spec, .shown = std::move(shown)};
      if (spec->value == OptionValue::None && attached) {
        problem = given.shown + " takes no value";
        return false;
      }
      if (attached && spec->value != OptionValue::None) given.value = NativePath(units.substr(equals + 1));
      if (!attached && spec->value == OptionValue::Required) {
        given.value = valueAfter(i);
        given.valueIsNext = true;
        if (!given.value) {
          problem = given.shown + " needs " + std::string(spec->valueName);
          return false;
        }
      }
      if (!take(given, problem)) return false;
    } else {
      // -abc: letters, the first that needs a value taking the rest of the argument, or the next one
      for (std::size_t at = 1; at < units.size(); ++at) {
        const OptionSpec* spec = ByLetter(options, units[at]);
        if (!spec) {
          problem = "unknown option -" + PathText(NativePath(units.substr(at, 1)));
          if (units.size() > 2) problem += " in " + PathText(argument);
          return false;
        }
        GivenOption given{.spec = *spec, .shown = std::string("-") + spec->letter};
        if (spec->value == OptionValue::Required) {
          if (at + 1 < units.size()) {
            given.value = NativePath(units.substr(at + 1));
          } else {
            given.value = valueAfter(i);
            given.valueIsNext = true;
          }
          if (!given.value) {
            problem = given.shown + " needs " + std::string(spec->valueName);
            return false;
          }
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
  if (units.size() > 2 && units[0] == static_cast<NativeChar>('-') && units[1] == static_cast<NativeChar>('-')) {
    return ByWord(options, units.substr(2));
  }
  if (units.size() == 2 && units[0] == static_cast<NativeChar>('-')) return ByLetter(options, units[1]);
  return nullptr;
}

}  // namespace zentrel
