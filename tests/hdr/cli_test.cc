#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/support/cache_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::CacheBuilder;
using testing::Printed;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::RunTool;
using testing::SampleCache;
using testing::Shown;
using testing::TempDir;
using testing::Tool;
using testing::WriteBytes;

constexpr const char* Usage = "Usage: Drop zentrel cache file to this program\n";

std::string CannotOpen(const fs::path& path) { return Printed("Can not open " + Shown(path) + "\n"); }

// The sample's index as the tool must write it, composed independently of the store and the platform.
std::vector<std::uint8_t> ExtractedSample() { return testing::SavedSampleCache().Bytes(); }

TEST(Cli, NoPathPrintsTheUsageLine) {
  const ProgramResult result = RunTool({});
  EXPECT_EQ(result.output, Printed(Usage));
  EXPECT_EQ(result.exitStatus, 1);
}

TEST(Cli, InputThatCannotBeOpenedOrLoaded) {
  TempDir dir;
  WriteBytes(dir / "empty.zcache", {});
  CacheBuilder overrun = SampleCache();
  overrun.entryCountOverride = 0xFFFFFFFF;
  overrun.trailingData.clear();
  WriteBytes(dir / "overrun.zcache", overrun.Bytes());
  fs::create_directory(dir / "folder.zcache");

  struct Case {
    fs::path input;
    std::string message;
  };
  for (const Case& c :
       {Case{dir / "missing.zcache", "Can not open "}, Case{dir / "folder.zcache", "Can not open "},
        Case{dir / "empty.zcache", "Can load header "}, Case{dir / "overrun.zcache", "Can load header "}}) {
    const ProgramResult result = RunTool({c.input, dir / "out.hdr"});
    EXPECT_EQ(result.output, Printed(c.message + Shown(c.input) + "\n"));
    EXPECT_EQ(result.exitStatus, 1) << c.input;
    EXPECT_FALSE(fs::exists(dir / "out.hdr")) << c.input;
  }
}

TEST(Cli, SecondPathReceivesTheIndexAndReplacesAnEarlierFile) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  WriteBytes(dir / "out.hdr", std::vector<std::uint8_t>(100000, 0x55));
  const ProgramResult result = RunTool({dir / "cache.zcache", dir / "out.hdr", "ignored", "arguments"});
  EXPECT_EQ(result.output, Printed("done\n"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ReadBytes(dir / "out.hdr"), ExtractedSample());
  EXPECT_EQ(ReadBytes(dir / "cache.zcache"), SampleCache().Bytes());
}

TEST(Cli, SampleInTheRepositoryExtracts) {
  TempDir dir;
  const ProgramResult result = RunTool({testing::BuiltFile(ZENTREL_SAMPLE_CACHE), dir / "sample.hdr"});
  EXPECT_EQ(result.output, Printed("done\n"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ReadBytes(dir / "sample.hdr"), ExtractedSample());
}

TEST(Cli, OnePathPutsTheIndexBesideTheTool) {
  TempDir dir;
  fs::create_directories(dir / "tools");
  fs::create_directories(dir / "caches");
  fs::create_directories(dir / "work");
  const fs::path tool = dir / "tools" / Tool().filename();
  fs::copy_file(Tool(), tool);
  WriteBytes(dir / "caches" / "cache.zcache", SampleCache().Bytes());

  struct Case {
    fs::path executable;  // how the tool is found
    fs::path argument0;   // how it was named
    fs::path directory;   // where the index must land
  };
  const fs::path bareName = Tool().stem();
  std::vector<Case> cases = {{tool, tool, dir / "tools"}, {bareName, bareName, dir / "tools"}};
#ifdef _WIN32
  // The directory ends at the last backslash: a forward slash after it does not count, and a name with
  // forward slashes alone falls back to where the running executable is.
  cases.push_back({tool, dir.path().native() + L"\\tools/" + tool.filename().native(), dir.path()});
  cases.push_back({tool, tool.generic_wstring(), dir / "tools"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument0);
    const ProgramResult result = testing::RunProgram({.executable = c.executable,
                                                      .arguments = {c.argument0, dir / "caches" / "cache.zcache"},
                                                      .workingDirectory = dir / "work",
                                                      .searchPath = dir / "tools"});
    EXPECT_EQ(result.output, Printed("done\n"));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ReadBytes(c.directory / "zentrel.cache.hdr"), ExtractedSample());
    EXPECT_TRUE(fs::is_empty(dir / "work"));
    EXPECT_FALSE(fs::exists(dir / "caches" / "zentrel.cache.hdr"));
    fs::remove(c.directory / "zentrel.cache.hdr");
  }
}

TEST(Cli, OutputThatCannotBeCreated) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  const fs::path output = dir / "no such directory" / "out.hdr";
  const ProgramResult result = RunTool({dir / "cache.zcache", output});
  EXPECT_EQ(result.output, CannotOpen(output));
  EXPECT_EQ(result.exitStatus, 1);
}

TEST(Cli, OutputNamingTheCacheItselfIsRefused) {
  TempDir dir;
  const auto cache = SampleCache().Bytes();
  WriteBytes(dir / "cache.zcache", cache);
  fs::create_hard_link(dir / "cache.zcache", dir / "hard.link");
  std::vector<fs::path> outputs = {dir / "cache.zcache", dir / "." / "cache.zcache", dir / "hard.link"};
#ifdef _WIN32
  // Names that Windows takes as the same: another case, forward slashes.
  outputs.push_back(dir / "CACHE.ZCACHE");
  outputs.push_back((dir / "cache.zcache").generic_wstring());
#else
  fs::create_symlink(dir / "cache.zcache", dir / "soft.link");
  outputs.push_back(dir / "soft.link");
#endif
  for (const fs::path& output : outputs) {
    const ProgramResult result = RunTool({dir / "cache.zcache", output});
    EXPECT_EQ(result.output, CannotOpen(output));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ReadBytes(dir / "cache.zcache"), cache) << output;
  }
}

// Every save that fails says so and still ends with "done", with status 1. An index that cannot be saved
// soundly is refused before the output is touched: no new output is made, an existing one keeps every
// byte.
TEST(Cli, FailedSaveIsReportedAndStillDone) {
  TempDir dir;
  CacheBuilder unusable = SampleCache();
  unusable.blockSize = 0;
  const std::vector<std::uint8_t> earlier(100000, 0x55);
  WriteBytes(dir / "existing.hdr", earlier);
  struct Case {
    const char* what;
    CacheBuilder cache;
    fs::path output;
    std::optional<std::vector<std::uint8_t>> kept;  // what the output holds afterwards; none: there is none
  };
  const Case cases[] = {
      {"refused, new output", unusable, dir / "new.hdr", std::nullopt},
      {"refused, existing output", unusable, dir / "existing.hdr", earlier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "cache.zcache", c.cache.Bytes());
    const ProgramResult result = RunTool({dir / "cache.zcache", c.output});
    EXPECT_EQ(result.output, Printed("Can not save file\ndone\n"));
    EXPECT_EQ(result.exitStatus, 1);
    if (c.kept) {
      EXPECT_EQ(ReadBytes(c.output), *c.kept);
    } else {
      EXPECT_FALSE(fs::exists(c.output));
    }
  }
}

#ifndef _WIN32
// A device tells no length, so nothing shows what it holds: it might be a disk with a cache on it. Such an
// output is refused and never written, whatever the device would have done with the index.
TEST(Cli, OutputThatTellsNoLengthIsRefused) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  for (const fs::path device : {"/dev/full", "/dev/null", "/dev/zero"}) {
    const ProgramResult result = RunTool({dir / "cache.zcache", device});
    EXPECT_EQ(result.output, CannotOpen(device));
    EXPECT_EQ(result.exitStatus, 1);
  }
}
#endif

// Two files dropped onto the tool arrive as cache and output. When the second is a cache as well, it is not
// replaced by the first one's index; an earlier extraction, which is exactly its index padded to a sector,
// is.
TEST(Cli, SecondCacheIsRefusedButAnEarlierExtractionIsReplaced) {
  TempDir dir;
  WriteBytes(dir / "first.zcache", SampleCache().Bytes());
  CacheBuilder second = SampleCache();
  second.saveCount = 7;
  WriteBytes(dir / "second.zcache", second.Bytes());
  CacheBuilder shortHeader = SampleCache();
  shortHeader.version = 0x10016;
  shortHeader.shortHeader = true;
  WriteBytes(dir / "short.zcache", shortHeader.Bytes());
  for (const fs::path& cache : {dir / "second.zcache", dir / "short.zcache"}) {
    const auto before = ReadBytes(cache);
    const ProgramResult result = RunTool({dir / "first.zcache", cache});
    EXPECT_EQ(result.output, CannotOpen(cache));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ReadBytes(cache), before);
  }

  WriteBytes(dir / "zentrel.cache.hdr", testing::SavedSampleCache().Bytes());
  second.saveCount = 99;
  WriteBytes(dir / "second.zcache", second.Bytes());
  const ProgramResult replaced = RunTool({dir / "second.zcache", dir / "zentrel.cache.hdr"});
  EXPECT_EQ(replaced.output, Printed("done\n"));
  EXPECT_EQ(replaced.exitStatus, 0);
  CacheBuilder expected = testing::SavedSampleCache();
  expected.saveCount = 100;
  EXPECT_EQ(ReadBytes(dir / "zentrel.cache.hdr"), expected.Bytes());
}

// Whatever of the index family a person might not be able to make again is kept byte for byte when it is
// named as an output, by zentrel-hdr and by zentrel-inspect --html alike, with the reason on standard
// error: a cache, one of a later version, its extraction, a cache cut short inside its index (the copy
// someone is rescuing), the leftover of another index's save that did not finish. zentrel-hdr replaces an
// earlier extraction of a known version, the page nothing of the family.
TEST(Cli, EveryKindOfTheIndexFamilyIsKeptAsAnOutput) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  CacheBuilder later = SampleCache();
  later.version = 0x10018;
  CacheBuilder laterExtraction = testing::SavedSampleCache();
  laterExtraction.version = 0x10018;
  CacheBuilder large = testing::IndexOfSize(132 + 14000 * 78 + 8 * 4, 22);
  large.trailingData.assign(600000, 0xC5);
  std::vector<std::uint8_t> cut = large.Bytes();
  cut.resize(cut.size() / 2);
  CacheBuilder flagged = testing::SavedSampleCache();
  flagged.flags = 2;
  flagged.saveCount = 7;
  const std::string cutText = "a zentrel cache cut short inside its index (a copy that did not finish?)";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string kind;  // as the reason names it; empty: zentrel-hdr replaces it
  };
  for (const Case& c : {Case{"a cache", SampleCache().Bytes(), "a zentrel cache"},
                        Case{"a cache of a later version", later.Bytes(),
                             "a zentrel index of version 0x10018, which this program does not read"},
                        Case{"an extraction of a later version", laterExtraction.Bytes(),
                             "a zentrel index of version 0x10018, which this program does not read"},
                        Case{"a cache cut short", cut, cutText},
                        Case{"another save's leftover", flagged.Bytes(),
                             "a zentrel index whose save did not finish (its save-in-progress flag is set)"},
                        Case{"an earlier extraction", testing::SavedSampleCache().Bytes(), ""}}) {
    SCOPED_TRACE(c.what);
    const fs::path output = dir / "named.out";
    WriteBytes(output, c.bytes);
    const ProgramResult hdr = RunTool({dir / "cache.zcache", output});
    if (c.kind.empty()) {
      EXPECT_EQ(hdr.output, Printed("done\n"));
      EXPECT_EQ(ReadBytes(output), testing::SavedSampleCache().Bytes());
      WriteBytes(output, c.bytes);
    } else {
      EXPECT_EQ(hdr.output, CannotOpen(output));
      EXPECT_EQ(hdr.exitStatus, 1);
      EXPECT_EQ(hdr.errors,
                Printed("zentrel-hdr: the output is " + c.kind + ", which is never replaced; name another output\n"));
      EXPECT_EQ(ReadBytes(output), c.bytes);
    }
    const ProgramResult page = testing::RunProgram(
        {.executable = testing::BuiltFile(ZENTREL_INSPECT_EXE),
         .arguments = {testing::BuiltFile(ZENTREL_INSPECT_EXE), "--html", output, dir / "cache.zcache"}});
    EXPECT_EQ(page.exitStatus, 1);
    EXPECT_NE(page.errors.find("the page is not written there: it is "), std::string::npos) << page.errors;
    EXPECT_EQ(ReadBytes(output), c.bytes);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2u) << "nothing is left beside the output";
  }
}

#ifndef _WIN32
// Messages written into the output would land in the index, and the index over the messages: standard
// output and standard error are refused as outputs, whatever they are redirected to. A FIFO is refused
// too: nobody may read it, and nothing written to it can be read back.
TEST(Cli, StandardStreamsAndFifosAreRefusedAsOutputs) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  for (const auto& [output, redirect] : {std::pair{"/dev/stdout", ">"}, std::pair{"/dev/stderr", "2>"}}) {
    const fs::path captured = dir / "captured";
    const ProgramResult result =
        testing::RunProgram({.executable = "/bin/sh",
                             .arguments = {"sh", "-c", std::string("exec \"$0\" \"$1\" \"$2\" ") + redirect + " \"$3\"",
                                           Tool(), dir / "cache.zcache", output, captured}});
    EXPECT_EQ(result.exitStatus, 1) << output;
    // The stream keeps the messages meant for it, and nothing of an index.
    const std::string message = "Can not open " + std::string(output) + "\n";
    const std::string reason =
        "zentrel-hdr: the output is where standard output or standard error goes; name another output\n";
    const auto bytes = ReadBytes(captured);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), redirect == std::string(">") ? message : reason) << output;
    EXPECT_EQ(redirect == std::string(">") ? result.errors : result.output,
              redirect == std::string(">") ? reason : message);
  }

  ASSERT_EQ(::mkfifo((dir / "out.fifo").c_str(), 0600), 0);
  const ProgramResult fifo = RunTool({dir / "cache.zcache", dir / "out.fifo"});
  EXPECT_EQ(fifo.output, CannotOpen(dir / "out.fifo"));
  EXPECT_EQ(fifo.exitStatus, 1);
}

// When nobody reads standard output any more, the run still ends with the status of the save.
TEST(Cli, ClosedStandardOutputKeepsTheStatusOfTheSave) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);  // no reader: the first message meets a broken pipe
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    const std::string tool = Tool(), cache = dir / "cache.zcache", output = dir / "out.hdr";
    ::execl(tool.c_str(), tool.c_str(), cache.c_str(), output.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(dir / "out.hdr"), ExtractedSample());
}
#endif

TEST(Cli, UnknownVersionExtractsItsHeaderAlone) {
  TempDir dir;
  CacheBuilder cache = SampleCache();
  cache.version = 0x20000;
  WriteBytes(dir / "cache.zcache", cache.Bytes());
  const ProgramResult result = RunTool({dir / "cache.zcache", dir / "out.hdr"});
  EXPECT_EQ(result.output, Printed("done\n"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(fs::file_size(dir / "out.hdr"), 512u);
}

// Characters beyond Latin-1, in and beyond the Basic Multilingual Plane, in names that open and in names
// that are printed: UTF-8 bytes on POSIX, UTF-16 units printed as UTF-8 on Windows, the same bytes.
TEST(Cli, PathsBeyondLatin1OpenAndPrintWhole) {
  TempDir dir;
  const fs::path cache = dir / u8"m\u00fcsic \u6771\u4eac \U0001F600.zcache";
  fs::path output = cache;
  output += ".hdr";
  WriteBytes(cache, SampleCache().Bytes());
  const ProgramResult extracted = RunTool({cache, output});
  EXPECT_EQ(extracted.output, Printed("done\n"));
  EXPECT_EQ(ReadBytes(output), ExtractedSample());

  const ProgramResult missing = testing::RunProgram({.executable = Tool(),
                                                     .arguments = {Tool(), u8"absent \u6771\u4eac \U0001F600"},
                                                     .workingDirectory = dir.path()});
  EXPECT_EQ(missing.output, Printed("Can not open absent \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80\n"));
}

#ifndef _WIN32
TEST(Cli, PathsThatAreNotUtf8OpenAndPrintByteForByte) {
  TempDir dir;
  const std::string odd = "caf\xE9-\xFF\xFE.zcache";  // Latin-1 bytes, not UTF-8
  WriteBytes(dir / odd, SampleCache().Bytes());
  const ProgramResult extracted = RunTool({dir / odd, dir / (odd + ".hdr")});
  EXPECT_EQ(extracted.output, "done\n");
  EXPECT_EQ(ReadBytes(dir / (odd + ".hdr")), ExtractedSample());

  const fs::path missing = dir / ("\x80\x81 missing " + odd);
  EXPECT_EQ(RunTool({missing}).output, "Can not open " + missing.native() + "\n");
}
#endif

}  // namespace
}  // namespace zentrel
