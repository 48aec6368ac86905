/*
 * Runs the built command-line tool as a separate process and checks what a user meets: the exact
 * text it prints, its exit status and the files it leaves. A typical test builds cache bytes in
 * memory, writes them into its own temporary directory, starts the tool on them and compares the
 * index it saved with one composed by the test helpers. Failing runs are also checked for what
 * must not happen, such as an output appearing or the cache changing.
 */
#include <gtest/gtest.h>

#include <filesystem>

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

// The expected line goes through Printed(), which supplies the line end of the platform, so the
// tests that use it hold on Windows and POSIX alike.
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
  // A count of 4294967295 entries, with nothing after the real ones, claims far more than the file
  // holds. Loading must fail on this before an output is created.
  overrun.entryCountOverride = 0xFFFFFFFF;
  overrun.trailingData.clear();
  WriteBytes(dir / "overrun.zcache", overrun.Bytes());
  // On POSIX a directory can be opened for reading, so a successful open alone does not make it a
  // usable input. The tool must still report it as one that can not be opened.
  fs::create_directory(dir / "folder.zcache");

  struct Case {
    fs::path input;
    std::string message;
  };
  for (const Case& c : {Case{dir / "missing.zcache", "Can not open "}, Case{dir / "folder.zcache", "Can not open "},
                        Case{dir / "empty.zcache", "Can load header "},
                        Case{dir / "overrun.zcache", "Can load header "}}) {
    const ProgramResult result = RunTool({c.input, dir / "out.hdr"});
    EXPECT_EQ(result.output, Printed(c.message + Shown(c.input) + "\n"));
    EXPECT_EQ(result.exitStatus, 1) << c.input;
    // The cases share one output name and never remove it, so a file left by one case would make
    // the later ones fail too.
    EXPECT_FALSE(fs::exists(dir / "out.hdr")) << c.input;
  }
}

TEST(Cli, SecondPathReceivesTheIndexAndReplacesAnEarlierFile) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  // If the tool wrote over the old file without cutting it, 0x55 bytes would remain after the
  // index and the comparison below would fail.
  WriteBytes(dir / "out.hdr", std::vector<std::uint8_t>(100000, 0x55));
  const ProgramResult result = RunTool({dir / "cache.zcache", dir / "out.hdr", "ignored", "arguments"});
  EXPECT_EQ(result.output, Printed("done\n"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ReadBytes(dir / "out.hdr"), ExtractedSample());
  EXPECT_EQ(ReadBytes(dir / "cache.zcache"), SampleCache().Bytes());
}

// The stored sample must give the same index as the one built in memory, so a change to either has
// to be made to both.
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
  // The tool runs from a copy because, given one path, it writes next to its own executable. This
  // keeps the output within the temporary directory and apart from the caches and the working
  // directory.
  fs::copy_file(Tool(), tool);
  WriteBytes(dir / "caches" / "cache.zcache", SampleCache().Bytes());

  struct Case {
    fs::path executable;  // how the tool is found
    fs::path argument0;   // how it was named
    fs::path directory;   // where the index must land
  };
  // A bare name holds no directory, so the tool can't take the output's place from argument 0 and
  // has to learn where its executable is. The search path below lets the name be found.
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
    // Several cases expect the index in the same directory. Without this removal, a later case
    // could pass on the file of an earlier one.
    fs::remove(c.directory / "zentrel.cache.hdr");
  }
}

// The tool does not create missing parent directories, and its message names the output, not the
// cache.
TEST(Cli, OutputThatCannotBeCreated) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  const fs::path output = dir / "no such directory" / "out.hdr";
  const ProgramResult result = RunTool({dir / "cache.zcache", output});
  EXPECT_EQ(result.output, CannotOpen(output));
  EXPECT_EQ(result.exitStatus, 1);
}

// Opening the output for replacement would destroy the cache being read, so the two must be
// compared as files and not as spellings. The hard link shows why: its path has nothing in common
// with the cache's name, yet it leads to the same data.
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
    // The cache must survive each refusal unchanged, which also keeps it valid as input for the
    // next spelling.
    EXPECT_EQ(ReadBytes(dir / "cache.zcache"), cache) << output;
  }
}

TEST(Cli, RefusedSaveIsReportedAndStillDone) {
  TempDir dir;
  CacheBuilder unusable = SampleCache();
  // A block size of zero still passes loading, so the run gets as far as creating the output, and
  // only the save refuses it.
  unusable.blockSize = 0;
  WriteBytes(dir / "unusable.zcache", unusable.Bytes());
  // Refused before anything is written: the created file stays empty.
  const ProgramResult refused = RunTool({dir / "unusable.zcache", dir / "out.hdr"});
  EXPECT_EQ(refused.output, Printed("Can not save file\ndone\n"));
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(fs::file_size(dir / "out.hdr"), 0u);
}

#ifndef _WIN32
// Linux lets /dev/full be opened but fails writes to it for lack of space. The error therefore
// comes while saving, past the check that reports an output that can not be opened.
TEST(Cli, FailedWriteIsReportedAndStillDone) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  const ProgramResult full = RunTool({dir / "cache.zcache", "/dev/full"});
  EXPECT_EQ(full.output, "Can not save file\ndone\n");
  EXPECT_EQ(full.exitStatus, 1);
}
#endif

// A version the tool does not know is no error: it saves the 512 bytes of the header, leaves out
// the entries and exits with 0.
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
  // Appends to the file name itself, where the / operator would have made a new path component.
  output += ".hdr";
  WriteBytes(cache, SampleCache().Bytes());
  const ProgramResult extracted = RunTool({cache, output});
  EXPECT_EQ(extracted.output, Printed("done\n"));
  EXPECT_EQ(ReadBytes(output), ExtractedSample());

  // A relative name, with the temporary directory as working directory, lets the whole expected
  // line be spelled out in bytes, without help from Shown(). For instance, U+6771 must come out as
  // E6 9D B1.
  const ProgramResult missing = testing::RunProgram(
      {.executable = Tool(), .arguments = {Tool(), u8"absent \u6771\u4eac \U0001F600"}, .workingDirectory = dir.path()});
  EXPECT_EQ(missing.output, Printed("Can not open absent \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80\n"));
}

#ifndef _WIN32
TEST(Cli, PathsThatAreNotUtf8OpenAndPrintByteForByte) {
  TempDir dir;
  // E9 would begin a three-byte sequence, but the hyphen can't continue it, and FF and FE occur
  // nowhere in UTF-8. A tool that decoded or repaired names would miss the file or print other
  // bytes.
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
