#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/path_text.h"
#include "platform/system_kind.h"

namespace zentrel {
namespace {

// A table with one option of each kind: a letter alone, a word alone, both, a required value, an optional
// value, and the help that "/?" asks for.
enum Id { Quiet, Json, List, Directory, Form, Help };
constexpr std::array<OptionSpec, 6> Table = {{
    {.id = Quiet, .letter = 'q'},
    {.id = Json, .word = "json"},
    {.id = List, .letter = 'l', .word = "list"},
    {.id = Directory, .letter = 'd', .word = "directory", .value = OptionValue::Required, .valueName = "a folder"},
    {.id = Form, .word = "form", .value = OptionValue::Optional},
    {.id = Help, .letter = 'h', .word = "help", .windowsQuestion = true},
}};

// What a command line reads as, one word for each thing the reader handed on, in order: "-q" for an
// option as it was typed, "-d=out" with its value attached, "-d+out" with its value the next argument,
// "'file'" for an operand; or "problem: ..." where it stopped.
std::string Read(std::vector<NativePath> arguments) {
  arguments.insert(arguments.begin(), "program");
  std::string read;
  std::string problem;
  const auto take = [&read](const GivenOption& option, std::string&) {
    read += option.shown;
    if (option.value) {
      read += option.valueIsNext ? '+' : '=';
      read += PathText(*option.value);
    }
    read += ' ';
    return true;
  };
  const auto operand = [&read](const NativePath& argument) {
    read += '\'';
    read += PathText(argument);
    read += "' ";
  };
  if (!ReadArguments(arguments, Table, take, operand, problem)) return "problem: " + problem;
  return read;
}

TEST(OptionTable, ReadsEveryFormOfTheGrammar) {
  const std::vector<std::pair<std::vector<NativePath>, std::string>> cases = {
      {{"-q", "file"}, "-q 'file' "},
      {{"file", "-lq", "more"}, "'file' -l -q 'more' "},
      {{"--list", "--json"}, "--list --json "},
      {{"-dout", "-d", "out", "-ldout"}, "-d=out -d+out -l -d=out "},
      {{"--directory=out", "--directory", "out", "--directory="}, "--directory=out --directory+out --directory= "},
      {{"-d", "-q"}, "-d+-q "},                  // a value is a value, whatever it looks like
      {{"--form", "exact"}, "--form 'exact' "},  // an optional value is never the next argument
      {{"--form=exact", "--form="}, "--form=exact --form= "},
      {{"-", "--", "-q", "--json"}, "'-' '-q' '--json' "},
      {{"/?"}, BuiltForWindows ? "/? " : "'/?' "},
      {{"--", "/?"}, "'/?' "},
      {{"-x"}, "problem: unknown option -x"},
      {{"-qx"}, "problem: unknown option -x in -qx"},
      {{"--bogus=1"}, "problem: unknown option --bogus"},
      {{"--lis"}, "problem: unknown option --lis"},
      {{"--json=1"}, "problem: --json takes no value"},
      {{"-ld"}, "problem: -d needs a folder"},
      {{"--directory"}, "problem: --directory needs a folder"},
      {{"--=x"}, "problem: unknown option --"},
  };
  for (const auto& [arguments, expected] : cases) {
    std::string shown;
    for (const NativePath& argument : arguments) shown += PathText(argument) + " ";
    EXPECT_EQ(Read(arguments), expected) << shown;
  }
}

TEST(OptionTable, AWholeArgumentNamesOneOptionOrNone) {
  EXPECT_EQ(OptionNamedBy("--help", Table)->id, Help);
  EXPECT_EQ(OptionNamedBy("-h", Table)->id, Help);
  EXPECT_EQ(OptionNamedBy("--list", Table)->id, List);
  EXPECT_EQ(OptionNamedBy("-q", Table)->id, Quiet);
  for (const char* none : {"-hq", "--help=1", "--", "-", "help", "--hel", "-x", ""}) {
    EXPECT_EQ(OptionNamedBy(none, Table), nullptr) << none;
  }
  EXPECT_EQ(OptionNamedBy("/?", Table) != nullptr, BuiltForWindows);
}

}  // namespace
}  // namespace zentrel
