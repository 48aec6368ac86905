// "-" names standard input in both companions: a cache redirected into it (< cache.zcache) is read as the
// file itself, a cache piped into it by the rules for a pipe (zentrel-inspect reads it but cannot check its
// rows against its end, zentrel-unpack lists it but reads no data from it), and a standard output that
// writes into the cache read through it is refused as for a named cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/system_kind.h"
#include "tests/support/cache_builder.h"
#include "tests/support/inspect_under_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unpack_under_test.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Printed;
using testing::ProgramResult;
using testing::TempDir;

ProgramResult RunWithInput(const fs::path& program, std::vector<fs::path> arguments, const fs::path& input, bool piped,
                           const fs::path& workingDirectory = {}) {
  arguments.insert(arguments.begin(), program);
  return testing::RunProgram({.executable = program,
                              .arguments = arguments,
                              .workingDirectory = workingDirectory,
                              .inputFile = input,
                              .inputPiped = piped});
}

TEST(StandardInput, DashReadsTheCacheRedirectedOrPiped) {
  testing::CacheBuilder builder;
  builder.blockSize = 512;
  builder.indexAreaBytes = 4096;
  builder.withEntryData = true;
  builder.entries = {testing::Entry(u"readme.txt", 8, 1000), testing::Entry(u"notes/a.md", 12, 700)};
  TempDir dir;
  const fs::path cache = dir / "cache.zcache";
  testing::WriteBytes(cache, builder.Bytes());
  const fs::path& inspect = testing::Inspect();
  const fs::path& unpack = testing::Unpack();

  // Redirected, the file is the cache itself: the same document but for the name it goes by.
  json named = json::parse(testing::RunInspect({"--json", "--entries", "--check", cache}).output).at(0);
  const ProgramResult redirected = RunWithInput(inspect, {"--json", "--entries", "--check", "-"}, cache, false);
  EXPECT_EQ(redirected.exitStatus, 0) << redirected.errors;
  json fromInput = json::parse(redirected.output).at(0);
  EXPECT_EQ(fromInput["file"], "-");
  fromInput.erase("file");
  named.erase("file");
  EXPECT_EQ(fromInput, named);

  const ProgramResult tested = RunWithInput(unpack, {"-t", "-"}, cache, false);
  EXPECT_EQ(tested.exitStatus, 0) << tested.output << tested.errors;
  const ProgramResult extracted = RunWithInput(unpack, {"-q", "-"}, cache, false, dir.path());
  EXPECT_EQ(extracted.exitStatus, 0) << extracted.errors;
  EXPECT_EQ(fs::file_size(dir / "cache.unpacked" / "notes" / "a.md"), 700u);  // no name of its own to lend

  // Standard input is read once.
  const ProgramResult twice = RunWithInput(inspect, {"-", "-"}, cache, false);
  EXPECT_EQ(twice.exitStatus, 2);
  EXPECT_NE(twice.errors.find("- (standard input) can be read only once"), std::string::npos) << twice.errors;

  if (BuiltForWindows) return;  // the tests start a program with its input through a pipe on POSIX alone
  const ProgramResult listed = RunWithInput(unpack, {"-l", "-"}, cache, true);
  EXPECT_EQ(listed.exitStatus, 0) << listed.errors;
  EXPECT_NE(listed.output.find("notes/a.md"), std::string::npos) << listed.output;
  const ProgramResult checked = RunWithInput(inspect, {"--check", "-"}, cache, true);
  EXPECT_EQ(checked.exitStatus, 1);
  EXPECT_NE(checked.output.find("the file's length is unknown"), std::string::npos) << checked.output;
  const ProgramResult refused = RunWithInput(unpack, {"-t", "-"}, cache, true);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.errors.find("-: is a pipe, which can be read only once"), std::string::npos) << refused.errors;

  // `zentrel-unpack -l - < cache >> cache` would append the listing to the cache it reads.
  const std::vector<std::uint8_t> before = testing::ReadBytes(cache);
  const ProgramResult into = testing::RunProgram(
      {.executable = unpack, .arguments = {unpack, "-l", "-"}, .outputFile = cache, .inputFile = cache});
  EXPECT_EQ(into.exitStatus, 1);
  EXPECT_EQ(testing::ReadBytes(cache), before);
}

}  // namespace
}  // namespace zentrel
