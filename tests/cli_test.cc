#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/cache_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::CacheBuilder;
using testing::ProgramLaunch;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::SampleCache;
using testing::TempDir;
using testing::WriteBytes;

const std::string Tool = ZENTREL_HDR_EXE;
constexpr const char* Usage = "Usage: Drop zentrel cache file to this program\n";

ProgramResult RunTool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), Tool);
  return testing::RunProgram({.executable = Tool, .arguments = arguments});
}

// The sample's index as the tool writes it: loaded and saved by the writer, checked there byte for byte.
std::vector<std::uint8_t> ExtractedSample(const TempDir& dir) {
  WriteBytes(dir / "reference.zcache", SampleCache().Bytes());
  EXPECT_EQ(RunTool({dir / "reference.zcache", dir / "reference.hdr"}).exitStatus, 0);
  return ReadBytes(dir / "reference.hdr");
}

TEST(Cli, NoPathPrintsTheUsageLine) {
  const ProgramResult result = RunTool({});
  EXPECT_EQ(result.output, Usage);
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
    std::string input;
    std::string message;
  };
  for (const Case& c : {Case{dir / "missing.zcache", "Can not open "}, Case{dir / "folder.zcache", "Can not open "},
                        Case{dir / "empty.zcache", "Can load header "},
                        Case{dir / "overrun.zcache", "Can load header "}}) {
    const ProgramResult result = RunTool({c.input, dir / "out.hdr"});
    EXPECT_EQ(result.output, c.message + c.input + "\n");
    EXPECT_EQ(result.exitStatus, 1) << c.input;
    EXPECT_FALSE(fs::exists(dir / "out.hdr")) << c.input;
  }
}

TEST(Cli, SecondPathReceivesTheIndexAndReplacesAnEarlierFile) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  WriteBytes(dir / "out.hdr", std::vector<std::uint8_t>(100000, 0x55));
  const ProgramResult result = RunTool({dir / "cache.zcache", dir / "out.hdr", "ignored", "arguments"});
  EXPECT_EQ(result.output, "done\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ReadBytes(dir / "out.hdr"), ExtractedSample(dir));
  EXPECT_EQ(ReadBytes(dir / "cache.zcache"), SampleCache().Bytes());
}

TEST(Cli, SampleInTheRepositoryExtracts) {
  TempDir dir;
  const ProgramResult result = RunTool({ZENTREL_SAMPLE_CACHE, dir / "sample.hdr"});
  EXPECT_EQ(result.output, "done\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(ReadBytes(dir / "sample.hdr"), ExtractedSample(dir));
}

TEST(Cli, OnePathPutsTheIndexBesideTheTool) {
  TempDir dir;
  fs::create_directories(dir / "tools");
  fs::create_directories(dir / "caches");
  fs::create_directories(dir / "work");
  fs::copy_file(Tool, dir / "tools" / "zentrel-hdr");
  WriteBytes(dir / "caches" / "cache.zcache", SampleCache().Bytes());
  const std::vector<std::uint8_t> expected = ExtractedSample(dir);

  // Started by its full path, and by a bare name found on the search path.
  for (const std::string& argument0 : {(dir / "tools" / "zentrel-hdr").string(), std::string("zentrel-hdr")}) {
    fs::remove(dir / "tools" / "zentrel.cache.hdr");
    const ProgramResult result = testing::RunProgram({.executable = argument0,
                                                      .arguments = {argument0, dir / "caches" / "cache.zcache"},
                                                      .workingDirectory = dir / "work",
                                                      .searchPath = dir / "tools"});
    EXPECT_EQ(result.output, "done\n") << argument0;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ReadBytes(dir / "tools" / "zentrel.cache.hdr"), expected) << argument0;
    EXPECT_TRUE(fs::is_empty(dir / "work"));
    EXPECT_FALSE(fs::exists(dir / "caches" / "zentrel.cache.hdr"));
  }
}

TEST(Cli, OutputThatCannotBeCreated) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  const std::string output = dir / "no such directory" / "out.hdr";
  const ProgramResult result = RunTool({dir / "cache.zcache", output});
  EXPECT_EQ(result.output, "Can not open " + output + "\n");
  EXPECT_EQ(result.exitStatus, 1);
}

TEST(Cli, OutputNamingTheCacheItselfIsRefused) {
  TempDir dir;
  const auto cache = SampleCache().Bytes();
  WriteBytes(dir / "cache.zcache", cache);
  fs::create_hard_link(dir / "cache.zcache", dir / "hard.link");
  fs::create_symlink(dir / "cache.zcache", dir / "soft.link");
  for (const std::string& output : {(dir / "cache.zcache").string(), (dir / "." / "cache.zcache").string(),
                                   (dir / "hard.link").string(), (dir / "soft.link").string()}) {
    const ProgramResult result = RunTool({dir / "cache.zcache", output});
    EXPECT_EQ(result.output, "Can not open " + output + "\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ReadBytes(dir / "cache.zcache"), cache) << output;
  }
}

TEST(Cli, FailedSaveIsReportedAndStillDone) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  CacheBuilder unusable = SampleCache();
  unusable.blockSize = 0;
  WriteBytes(dir / "unusable.zcache", unusable.Bytes());

  const ProgramResult full = RunTool({dir / "cache.zcache", "/dev/full"});
  EXPECT_EQ(full.output, "Can not save file\ndone\n");
  EXPECT_EQ(full.exitStatus, 1);

  // Refused before anything is written: the created file stays empty.
  const ProgramResult refused = RunTool({dir / "unusable.zcache", dir / "out.hdr"});
  EXPECT_EQ(refused.output, "Can not save file\ndone\n");
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(fs::file_size(dir / "out.hdr"), 0u);
}

TEST(Cli, UnknownVersionExtractsItsHeaderAlone) {
  TempDir dir;
  CacheBuilder cache = SampleCache();
  cache.version = 0x20000;
  WriteBytes(dir / "cache.zcache", cache.Bytes());
  const ProgramResult result = RunTool({dir / "cache.zcache", dir / "out.hdr"});
  EXPECT_EQ(result.output, "done\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(fs::file_size(dir / "out.hdr"), 512u);
}

TEST(Cli, PathsThatAreNotUtf8OpenAndPrintByteForByte) {
  TempDir dir;
  const std::string odd = "caf\xE9-\xFF\xFE.zcache";  // Latin-1 bytes, not UTF-8
  WriteBytes(dir / odd, SampleCache().Bytes());
  const ProgramResult extracted = RunTool({dir / odd, dir / (odd + ".hdr")});
  EXPECT_EQ(extracted.output, "done\n");
  EXPECT_EQ(ReadBytes(dir / (odd + ".hdr")), ExtractedSample(dir));

  const std::string missing = (dir / ("\x80\x81 missing " + odd)).string();
  EXPECT_EQ(RunTool({missing}).output, "Can not open " + missing + "\n");
}

}  // namespace
}  // namespace zentrel
