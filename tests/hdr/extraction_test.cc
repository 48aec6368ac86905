// The driver's failure paths, run in-process on a file system whose faults the test chooses: those that a
// real system rarely shows (an identity it cannot tell, a failed truncation, close or flush) as well as the
// ordinary refusals. The CLI tests prove the real program on real files.
#include "hdr/extraction.h"

#include <gtest/gtest.h>

#include <functional>

#include "hdr/help.h"
#include "index/format.h"
#include "tests/support/cache_builder.h"
#include "tests/support/test_environment.h"

namespace zentrel::hdr {
namespace {

using testing::FlagsOnDisk;
using testing::SampleCache;
using testing::TestConsole;
using testing::TestDesktop;
using testing::TestFileSystem;

const NativePath Cache = "cache.zcache";
const NativePath Output = "out.hdr";

struct DriverCase {
  const char* what;
  std::function<void(TestFileSystem&)> arrange;
  std::vector<NativePath> arguments;  // after argument 0
  std::string output;                 // what the tool prints
  int status;
  // What the output holds afterwards: the earlier bytes, none (removed again), or the extracted index.
  enum { Kept, Absent, Extracted, FlagStillSet, ExtractedButFailed } file;
  bool dropped = false;  // the console is the program's own, as when files are dropped onto it
};

// A file that is no index: an earlier output of something else.
const std::vector<std::uint8_t>& Earlier() {
  static const std::vector<std::uint8_t> bytes(3000, 0x55);
  return bytes;
}

// What an earlier run extracted from another cache: longer than this run's index.
std::vector<std::uint8_t> EarlierExtraction() {
  testing::CacheBuilder earlier = testing::IndexOfSize(132 + 60 * 50 + 4 * 8, 8);
  earlier.padToSector = true;
  return earlier.Bytes();
}

TEST(Extraction, EveryFailurePathHasItsMessageStatusAndEffect) {
  const std::vector<DriverCase> cases = {
      {"a sound run", [](TestFileSystem&) {}, {Cache, Output}, "done\n", 0, DriverCase::Extracted},
      {"the cache does not open",
       [](TestFileSystem& fs) { fs.Faults(Cache).opens = false; },
       {Cache, Output},
       "Can not open cache.zcache\n",
       1,
       DriverCase::Absent},
      {"the output cannot be created",
       [](TestFileSystem& fs) { fs.outputsCanBeCreated = false; },
       {Cache, Output},
       "Can not open out.hdr\n",
       1,
       DriverCase::Absent},
      {"the cache's identity is unknown",
       [](TestFileSystem& fs) { fs.Faults(Cache).identityUnknown = true; },
       {Cache, Output},
       "Can not open out.hdr\n",
       1,
       DriverCase::Absent},
      {"an existing output's identity is unknown",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.Faults(Output).identityUnknown = true;
       },
       {Cache, Output},
       "Can not open out.hdr\n",
       1,
       DriverCase::Kept},
      {"a cache read from a pipe the system cannot identify",
       [](TestFileSystem& fs) {
         fs.Faults(Cache).identityUnknown = true;
         fs.Faults(Cache).isPipe = true;
       },
       {Cache, Output},
       "done\n",
       0,
       DriverCase::Extracted},
      {"the output is the cache by another name",
       [](TestFileSystem& fs) { fs.Alias(Output, Cache); },
       {Cache, Output},
       "Can not open out.hdr\n",
       1,
       DriverCase::Kept},
      {"the output is where standard output goes",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.standardStreams = {{1, 2}};  // the second file added
       },
       {Cache, Output},
       "Can not open out.hdr\n",
       1,
       DriverCase::Kept},
      {"the output is a pipe",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.Faults(Output).isPipe = true;
       },
       {Cache, Output},
       "Can not open out.hdr\n",
       1,
       DriverCase::Kept},
      {"the output is another cache",
       [](TestFileSystem& fs) { fs.Add(Output, SampleCache().Bytes()); },
       {Cache, Output},
       "Can not open out.hdr\n",
       1,
       DriverCase::Kept},
      {"an existing output cannot be read to its end (a bad sector)",
       [](TestFileSystem& fs) {
         fs.Add(Output, SampleCache().Bytes());
         fs.Faults(Output).unreadableFrom = 512;
       },
       {Cache, Output},
       "Can not open out.hdr\n",
       1,
       DriverCase::Kept},
      {"an existing output's first sector cannot be read",
       [](TestFileSystem& fs) {
         fs.Add(Output, testing::SavedSampleCache().Bytes());
         fs.Faults(Output).unreadableFrom = 0;
       },
       {Cache, Output},
       "Can not open out.hdr\n",
       1,
       DriverCase::Kept},
      {"an earlier extraction is replaced",
       [](TestFileSystem& fs) { fs.Add(Output, EarlierExtraction()); },
       {Cache, Output},
       "done\n",
       0,
       DriverCase::Extracted},
      {"another file is replaced when named from a command line",
       [](TestFileSystem& fs) { fs.Add(Output, Earlier()); },
       {Cache, Output},
       "done\n",
       0,
       DriverCase::Extracted},
      {"dropped with the cache, another file is refused",
       [](TestFileSystem& fs) { fs.Add(Output, Earlier()); },
       {Cache, Output},
       "Can not open out.hdr\n",
       1,
       DriverCase::Kept,
       true},
      {"dropped with the cache, an earlier extraction is replaced",
       [](TestFileSystem& fs) { fs.Add(Output, EarlierExtraction()); },
       {Cache, Output},
       "done\n",
       0,
       DriverCase::Extracted,
       true},
      {"dropped, a new output is created",
       [](TestFileSystem&) {},
       {Cache, Output},
       "done\n",
       0,
       DriverCase::Extracted,
       true},
      {"the output's length cannot be set",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.Faults(Output).setLengthFails = true;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       1,
       DriverCase::FlagStillSet},
      {"a new output's folder entry cannot be made durable",
       [](TestFileSystem& fs) { fs.creationsCanBeMadeDurable = false; },
       {Cache, Output},
       "Can not save file\ndone\n",
       1,
       DriverCase::ExtractedButFailed},
      {"the flagged first sector's flush fails",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.Faults(Output).failingFlush = 0;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       1,
       DriverCase::FlagStillSet},
      {"the body's flush fails",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.Faults(Output).failingFlush = 1;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       1,
       DriverCase::FlagStillSet},
      {"the commit's flush fails",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.Faults(Output).failingFlush = 2;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       1,
       DriverCase::ExtractedButFailed},
      {"the close fails",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.Faults(Output).closeFails = true;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       1,
       DriverCase::ExtractedButFailed},
  };
  const std::vector<std::uint8_t> extracted = testing::SavedSampleCache().Bytes();
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestFileSystem files;
    files.Add(Cache, SampleCache().Bytes());
    c.arrange(files);
    const std::vector<std::uint8_t> before = files.Exists(Output) ? files.Bytes(Output) : std::vector<std::uint8_t>{};
    TestConsole console;
    TestDesktop desktop;
    desktop.ownedByThisProcess = c.dropped;
    std::vector<NativePath> arguments = {"/tools/zentrel-hdr"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(RunExtraction(arguments, {files, console, desktop, SystemPageMemory()}), c.status);
    EXPECT_EQ(console.output, c.output);
    EXPECT_EQ(files.Bytes(Cache), SampleCache().Bytes()) << "the cache is never written";
    switch (c.file) {
      case DriverCase::Kept:
        ASSERT_TRUE(files.Exists(Output));
        EXPECT_EQ(files.Bytes(Output), before);
        break;
      case DriverCase::Absent:
        EXPECT_FALSE(files.Exists(Output));
        break;
      case DriverCase::Extracted:
      case DriverCase::ExtractedButFailed:
        EXPECT_EQ(files.Bytes(Output), extracted);
        break;
      case DriverCase::FlagStillSet:
        ASSERT_GE(files.Bytes(Output).size(), SectorSize);
        EXPECT_EQ(FlagsOnDisk(files.Bytes(Output)) & FlagSaveInProgress, FlagSaveInProgress);
        break;
    }
  }
}

// With one path, the index goes beside the tool; when neither argument 0 nor the system tells where the tool
// is, it goes nowhere rather than into the current directory.
TEST(Extraction, DefaultOutputNeedsTheToolsDirectory) {
  for (const bool executableKnown : {true, false}) {
    TestFileSystem files;
    files.Add(Cache, SampleCache().Bytes());
    if (!executableKnown) files.runningExecutable.reset();
    TestConsole console;
    TestDesktop desktop;
    const int status = RunExtraction({"zentrel-hdr", Cache}, {files, console, desktop, SystemPageMemory()});
    if (executableKnown) {
      EXPECT_EQ(console.output, "done\n");
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(files.Exists(files.runningExecutable->parent_path() / "zentrel.cache.hdr"));
    } else {
      EXPECT_EQ(console.output, "Can not open zentrel.cache.hdr\n");
      EXPECT_EQ(status, 1);
      EXPECT_FALSE(files.Exists("zentrel.cache.hdr"));
    }
  }
}

// A question is answered only when no file of that name exists, and through the environment's console: a
// cache really called "--help" is extracted, and so is one the system can tell exists.
TEST(Extraction, HelpIsAnsweredOnlyWhereNoFileHasItsName) {
  for (const bool fileNamedSo : {false, true}) {
    TestFileSystem files;
    TestConsole console;
    TestDesktop desktop;
    if (fileNamedSo) files.Add("--help", SampleCache().Bytes());
    const std::optional<int> answered =
        AnswerHelpOrVersion({"zentrel-hdr", "--help"}, {files, console, desktop, SystemPageMemory()});
    EXPECT_EQ(answered.has_value(), !fileNamedSo);
    EXPECT_EQ(console.output.starts_with("zentrel-hdr writes the index"), !fileNamedSo) << console.output;
  }
  TestFileSystem files;
  TestConsole console;
  TestDesktop desktop;
  EXPECT_EQ(AnswerHelpOrVersion({"zentrel-hdr", "--version"}, {files, console, desktop, SystemPageMemory()}), 0);
  EXPECT_TRUE(console.output.starts_with("zentrel-hdr ")) << console.output;
  EXPECT_EQ(AnswerHelpOrVersion({"zentrel-hdr", Cache}, {files, console, desktop, SystemPageMemory()}), std::nullopt);
}

}  // namespace
}  // namespace zentrel::hdr
