// The driver's failure paths, run in-process on a file system whose faults the test chooses: those that a
// real system rarely shows (an identity it cannot tell, a failed truncation, close or flush) as well as the
// ordinary refusals. The CLI tests prove the real program on real files.
#include "hdr/extraction.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>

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

// The driver test adds this file before a case's own arrangement runs, so a case that needs a
// different cache adds it again under the same name.
const NativePath Cache = "cache.zcache";
// The expected messages spell this name out, as in "Can not open out.hdr", so a change here has to
// be made in those strings too.
const NativePath Output = "out.hdr";

// One row of the table: how the files are arranged, what is asked, and what must be seen
// afterwards. Output, errors and status are compared exactly, while the last enumeration picks
// which check is made on the output's bytes.
struct DriverCase {
  const char* what;
  // Runs after the sample cache has been added and before the state "before" is recorded, so
  // whatever it adds or replaces counts as having been there already.
  std::function<void(TestFileSystem&)> arrange;
  std::vector<NativePath> arguments;  // after argument 0
  std::string output;                 // what the tool prints
  std::string errors;                 // what it explains on standard error, after "zentrel-hdr: "
  // A failed save still prints "done" after its message, so the status is what tells such a run
  // from a good one.
  int status;
  // What the output holds afterwards: the earlier bytes, none, the extracted index, or (written in place)
  // a file that says a save was in progress.
  enum { Kept, Absent, Extracted, FlagStillSet, ExtractedButFailed, TheOtherFile } file;
  bool dropped = false;  // the console is the program's own, as when files are dropped onto it
};

// A file that is no index: an earlier output of something else.
const std::vector<std::uint8_t>& Earlier() {
  // Built once and shared by the cases; they copy it or compare with it, and none changes it.
  static const std::vector<std::uint8_t> bytes(3000, 0x55);
  return bytes;
}

// What an earlier run extracted from another cache: longer than this run's index.
std::vector<std::uint8_t> EarlierExtraction() {
  // The size asked for is 132 + 3000 + 32 = 3164 bytes before padding, so cutting the result to
  // 2000 bytes ends it inside its index.
  testing::CacheBuilder earlier = testing::IndexOfSize(132 + 60 * 50 + 4 * 8, 8);
  earlier.padToSector = true;
  return earlier.Bytes();
}

// Takes the builder by value, so the caller's cache keeps its own version.
std::vector<std::uint8_t> Later(testing::CacheBuilder cache) {
  // The same number appears in the expected text "a zentrel index of version 0x10018"; the two
  // must change together.
  cache.version = 0x10018;
  return cache.Bytes();
}

// Works on its own copy and keeps the first bytes. It shortens only while `keep` is below the
// size; a larger value would append zeros instead.
std::vector<std::uint8_t> CutShort(std::vector<std::uint8_t> bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// What a save of the sample written in place leaves when it stops after its first flush, over an earlier
// extraction: the flagged first sector, the earlier file's tail.
std::vector<std::uint8_t> InterruptedInPlace(std::uint32_t saveCount) {
  // The leftover is produced by running the real extraction into an injected fault rather than
  // built by hand, so it follows whatever the save actually writes.
  TestFileSystem files;
  testing::CacheBuilder cache = SampleCache();
  // The save count decides whose leftover this is. With the sample's own count the next run takes
  // it for its own interrupted save and replaces it; with 7 it belongs to another index and is
  // refused.
  cache.saveCount = saveCount;
  files.Add(Cache, cache.Bytes());
  files.Add(Output, EarlierExtraction());
  // Refusing the temporary file is what sends the save to the output itself; otherwise the fault
  // set on the output's flushes would not be met by the save.
  files.staging.temporaryRefused = true;
  // Flushes are counted from 0, so 1 lets the flagged first sector be flushed and fails the flush
  // after it, before the flag is taken off.
  files.Faults(Output).failingFlush = 1;
  TestConsole console;
  TestDesktop desktop;
  // Status 1 confirms that the fault was met. If the run succeeded, the file returned would be a
  // finished index and the cases built on it would test something else.
  EXPECT_EQ(RunExtraction({"/tools/zentrel-hdr", Cache, Output}, {files, console, desktop, SystemPageMemory()}), 1);
  return files.Bytes(Output);
}

// Ends the line, so it has to be the last piece of an expected explanation.
const std::string NameAnother = "; name another output\n";

// Each case gets a fresh file system, console and desktop, so no fault carries over to the next.
// The checks after the run are the same for all cases except the last one, on the output's bytes,
// which the case selects.
TEST(Extraction, EveryFailurePathHasItsMessageStatusAndEffect) {
  const std::vector<DriverCase> cases = {
      {"a sound run", [](TestFileSystem&) {}, {Cache, Output}, "done\n", "", 0, DriverCase::Extracted},
      {"the cache does not open",
       [](TestFileSystem& fs) { fs.Faults(Cache).opens = false; },
       {Cache, Output},
       "Can not open cache.zcache\n",
       "",
       1,
       DriverCase::Absent},
      {"the output cannot be created",
       [](TestFileSystem& fs) { fs.outputsCanBeCreated = false; },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output cannot be opened: Injected failure\n",
       1,
       DriverCase::Absent},
      {"the output cannot be opened",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         // The file exists but refuses to open, unlike the case before it, where there is no file
         // and none can be made. The message is the same; here the old bytes must also survive.
         fs.Faults(Output).opens = false;
       },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output cannot be opened: Injected failure\n",
       1,
       DriverCase::Kept},
      {"the cache's identity is unknown",
       [](TestFileSystem& fs) { fs.Faults(Cache).identityUnknown = true; },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the system cannot tell which file the cache is, so any output might be the cache itself\n",
       1,
       DriverCase::Absent},
      {"an existing output's identity is unknown",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         // Without an identity the output cannot be compared with the cache, so the run must
         // refuse rather than risk overwriting its own input.
         fs.Faults(Output).identityUnknown = true;
       },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the system cannot tell which file the output is, so it might be the cache" + NameAnother,
       1,
       DriverCase::Kept},
      {"a cache read from a pipe the system cannot identify",
       [](TestFileSystem& fs) {
         fs.Faults(Cache).identityUnknown = true;
         // The pipe is what changes the result: the same unknown identity on an ordinary cache
         // file ends the run, while here the extraction goes on and succeeds.
         fs.Faults(Cache).isPipe = true;
       },
       {Cache, Output},
       "done\n",
       "",
       0,
       DriverCase::Extracted},
      {"the output is the cache by another name",
       [](TestFileSystem& fs) { fs.Alias(Output, Cache); },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output is the cache itself (by another name or a link), which is only read" + NameAnother,
       1,
       DriverCase::Kept},
      {"the output is where standard output goes",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         // The 2 stands for the output because the loop adds the cache first and this case adds
         // the output next. Adding another file before it would point the stream at the wrong one.
         fs.standardStreams = {{1, 2}};  // the second file added
       },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output is where standard output or standard error goes" + NameAnother,
       1,
       DriverCase::Kept},
      {"the output is a pipe",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         // The bytes are given as well so that the check can show they were left alone when the
         // run refuses.
         fs.Faults(Output).isPipe = true;
       },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output is a FIFO, socket or pipe, which keeps nothing written to it" + NameAnother,
       1,
       DriverCase::Kept},
      {"the output is another cache",
       [](TestFileSystem& fs) { fs.Add(Output, SampleCache().Bytes()); },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output is a zentrel cache, which is never replaced" + NameAnother,
       1,
       DriverCase::Kept},
      {"the output is a cache of a later version",
       [](TestFileSystem& fs) { fs.Add(Output, Later(SampleCache())); },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output is a zentrel index of version 0x10018, which this program does not read, which is never "
       "replaced" +
           NameAnother,
       1,
       DriverCase::Kept},
      {"the output is an extraction of a later version",
       [](TestFileSystem& fs) { fs.Add(Output, Later(testing::SavedSampleCache())); },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output is a zentrel index of version 0x10018, which this program does not read, which is never "
       "replaced" +
           NameAnother,
       1,
       DriverCase::Kept},
      {"the output is a cache cut short inside its index",
       [](TestFileSystem& fs) { fs.Add(Output, CutShort(EarlierExtraction(), 2000)); },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output is a zentrel cache cut short inside its index (a copy that did not finish?), which is never "
       "replaced" +
           NameAnother,
       1,
       DriverCase::Kept},
      {"the output is another index's interrupted save",
       [](TestFileSystem& fs) { fs.Add(Output, InterruptedInPlace(7)); },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output is a zentrel index whose save did not finish (its save-in-progress flag is set), which is "
       "never replaced" +
           NameAnother,
       1,
       DriverCase::Kept},
      {"the output is this extraction's own interrupted save",
       [](TestFileSystem& fs) { fs.Add(Output, InterruptedInPlace(SampleCache().saveCount)); },
       {Cache, Output},
       "done\n",
       "",
       0,
       DriverCase::Extracted},
      {"an existing output cannot be read to its end (a bad sector)",
       [](TestFileSystem& fs) {
         fs.Add(Output, EarlierExtraction());
         // The start stays readable and looks like an earlier extraction, which would be replaced
         // if it were whole. The refusal must therefore come from the read that fails further in.
         fs.Faults(Output).unreadableFrom = 512;
       },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output could not be read to its end, so what it holds is unknown" + NameAnother,
       1,
       DriverCase::Kept},
      {"an existing output's first sector cannot be read",
       [](TestFileSystem& fs) {
         fs.Add(Output, testing::SavedSampleCache().Bytes());
         // Here not even the first byte can be read, so nothing is known about the kind of file,
         // and the answer must be the same as for a failure further in.
         fs.Faults(Output).unreadableFrom = 0;
       },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output could not be read to its end, so what it holds is unknown" + NameAnother,
       1,
       DriverCase::Kept},
      {"an earlier extraction is replaced",
       [](TestFileSystem& fs) { fs.Add(Output, EarlierExtraction()); },
       {Cache, Output},
       "done\n",
       "",
       0,
       DriverCase::Extracted},
      {"another file is replaced when named from a command line",
       [](TestFileSystem& fs) { fs.Add(Output, Earlier()); },
       {Cache, Output},
       "done\n",
       "",
       0,
       DriverCase::Extracted},
      {"dropped with the cache, another file is refused",
       [](TestFileSystem& fs) { fs.Add(Output, Earlier()); },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output is no earlier extraction, and a file dropped together with the cache is replaced only when it "
       "is one; drop the cache alone\n",
       1,
       DriverCase::Kept,
       true},
      {"dropped with the cache, an earlier extraction is replaced",
       [](TestFileSystem& fs) { fs.Add(Output, EarlierExtraction()); },
       {Cache, Output},
       "done\n",
       "",
       0,
       DriverCase::Extracted,
       true},
      {"dropped, a new output is created",
       [](TestFileSystem&) {},
       {Cache, Output},
       "done\n",
       "",
       0,
       DriverCase::Extracted,
       true},
      {"a cache whose own save did not finish is extracted, with a word of warning",
       [](TestFileSystem& fs) {
         testing::CacheBuilder flagged = SampleCache();
         flagged.flags = FlagSaveInProgress;
         // Replaces the sample cache the loop added. The expected bytes are those of a sound run,
         // so the cache's flag must not reach the output.
         fs.Add(Cache, flagged.Bytes());
       },
       {Cache, Output},
       "done\n",
       "the cache's index has its save-in-progress flag set: a save of it did not finish, so it may be "
       "incomplete; it is extracted as it stands\n",
       0,
       DriverCase::Extracted},
      {"the temporary file's length cannot be set",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         // The fault is on the temporary file, which is written before the output's name is
         // touched, so the earlier file must come through unchanged.
         fs.staging.temporaryFile.setLengthFails = true;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "",
       1,
       DriverCase::Kept},
      {"a new output's temporary file cannot be flushed",
       [](TestFileSystem& fs) { fs.staging.temporaryFile.failingFlush = 1; },
       {Cache, Output},
       "Can not save file\ndone\n",
       "",
       1,
       DriverCase::Absent},
      {"the temporary file's last flush fails",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         // Counted from 0, this is the third flush. The one-fault cases before it fail earlier
         // steps; here the temporary file is nearly finished and must still not take the output's
         // place.
         fs.staging.temporaryFile.failingFlush = 2;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "",
       1,
       DriverCase::Kept},
      {"the temporary file's close fails",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         // A close that fails may mean that bytes were not stored, so the temporary file must not
         // be moved over the earlier output.
         fs.staging.temporaryFile.closeFails = true;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "the index could not be put in the output's place: Injected failure\n",
       1,
       DriverCase::Kept},
      {"the move fails",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         // Failed ends the save with the earlier file kept. Refused, used in a later case, makes
         // the run write in place instead.
         fs.staging.move = PlaceOutcome::Failed;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "the index could not be put in the output's place: Injected failure\n",
       1,
       DriverCase::Kept},
      {"the output is replaced by another file meanwhile",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         // The hook runs just before the move and puts a different file at the output's name. The
         // run checked the earlier file, not this one, so it must give up and leave the newcomer
         // alone.
         fs.staging.beforeMove = [](TestFileSystem& later) { later.Add(Output, SampleCache().Bytes()); };
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "the output was replaced or removed while the index was written; what stands there now is kept\n",
       1,
       DriverCase::TheOtherFile},
      {"a file appears at a new output meanwhile",
       [](TestFileSystem& fs) {
         // The same race with no output at the start: the move into an empty name must not
         // overwrite a file that has turned up there.
         fs.staging.beforeMove = [](TestFileSystem& later) { later.Add(Output, SampleCache().Bytes()); };
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "the output was replaced or removed while the index was written; what stands there now is kept\n",
       1,
       DriverCase::TheOtherFile},
      {"a new output's name cannot be made durable",
       [](TestFileSystem& fs) { fs.namesCanBeMadeDurable = false; },
       {Cache, Output},
       "Can not save file\ndone\n",
       "the index could not be put in the output's place: Injected failure\n",
       1,
       DriverCase::ExtractedButFailed},
      {"a folder that takes no new file: written in place",
       [](TestFileSystem& fs) {
         fs.Add(Output, EarlierExtraction());
         // Writing in place needs an output that already exists; the next case has the same
         // refusal but no output, and there the run cannot open one.
         fs.staging.temporaryRefused = true;
       },
       {Cache, Output},
       "done\n",
       "",
       0,
       DriverCase::Extracted},
      {"a folder that takes no new file and no output there",
       [](TestFileSystem& fs) { fs.staging.temporaryRefused = true; },
       {Cache, Output},
       "Can not open out.hdr\n",
       "the output cannot be opened: Injected failure\n",
       1,
       DriverCase::Absent},
      {"a move that is refused: written in place",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         // The temporary file is written first and only its move is turned down, so the run has to
         // fall back to writing in place and still leave no temporary file behind.
         fs.staging.move = PlaceOutcome::Refused;
       },
       {Cache, Output},
       "done\n",
       "",
       0,
       DriverCase::Extracted},
      {"in place, the length cannot be set",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.staging.temporaryRefused = true;
         // By the time the length is set, the flagged first sector is already in the output, so
         // the earlier bytes are lost and the flag must remain to say that the save did not
         // finish.
         fs.Faults(Output).setLengthFails = true;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "",
       1,
       DriverCase::FlagStillSet},
      {"in place, the flagged first sector's flush fails",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.staging.temporaryRefused = true;
         // The very first flush fails, but the flagged sector has been written by then, so the
         // file shows the flag although nothing confirms it was stored.
         fs.Faults(Output).failingFlush = 0;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "",
       1,
       DriverCase::FlagStillSet},
      {"in place, the commit's flush fails",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.staging.temporaryRefused = true;
         // The third flush is the one that commits. The bytes are complete when it fails, so the
         // output reads as a whole index, yet the run must report failure because storage was not
         // confirmed.
         fs.Faults(Output).failingFlush = 2;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "",
       1,
       DriverCase::ExtractedButFailed},
      {"in place, the close fails",
       [](TestFileSystem& fs) {
         fs.Add(Output, Earlier());
         fs.staging.temporaryRefused = true;
         // The close comes after the commit, so the content is already whole; the failure shows
         // only in the message and the status.
         fs.Faults(Output).closeFails = true;
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "the index could not be put in the output's place: Injected failure\n",
       1,
       DriverCase::ExtractedButFailed},
      {"an index that cannot be saved leaves an existing output as it was",
       [](TestFileSystem& fs) {
         testing::CacheBuilder unusable = SampleCache();
         // A block size of 0 lets the cache be opened but not saved, hence "Can not save file" and
         // not "Can not open". The existing output must not be touched on the way.
         unusable.blockSize = 0;
         fs.Add(Cache, unusable.Bytes());
         fs.Add(Output, Earlier());
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "",
       1,
       DriverCase::Kept},
      {"an index that cannot be saved makes no new output",
       [](TestFileSystem& fs) {
         testing::CacheBuilder unusable = SampleCache();
         // With no output beforehand, the same unusable index must not leave an empty or partial
         // file at the new name.
         unusable.blockSize = 0;
         fs.Add(Cache, unusable.Bytes());
       },
       {Cache, Output},
       "Can not save file\ndone\n",
       "",
       1,
       DriverCase::Absent},
  };
  // One expected result serves the whole table, because the cases that change the cache either
  // fail to save or must give the same bytes.
  const std::vector<std::uint8_t> extracted = testing::SavedSampleCache().Bytes();
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestFileSystem files;
    files.Add(Cache, SampleCache().Bytes());
    c.arrange(files);
    // Read after the arrangement, since a case may have replaced the cache; comparing with the
    // plain sample would then fail for the wrong reason.
    const std::vector<std::uint8_t> cacheBefore = files.Bytes(Cache);
    // An absent output is recorded as empty bytes. The Kept check asserts that the file exists
    // before it compares, so an absent file cannot pass as an unchanged empty one.
    const std::vector<std::uint8_t> before = files.Exists(Output) ? files.Bytes(Output) : std::vector<std::uint8_t>{};
    const std::set<NativeString> pathsBefore = files.Paths();
    TestConsole console;
    TestDesktop desktop;
    desktop.ownedByThisProcess = c.dropped;
    std::vector<NativePath> arguments = {"/tools/zentrel-hdr"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(RunExtraction(arguments, {files, console, desktop, SystemPageMemory()}), c.status);
    EXPECT_EQ(console.output, c.output);
    // The program's name is expected once, in front of the whole text, so a case describes at most
    // one explanation.
    EXPECT_EQ(console.errors, c.errors.empty() ? "" : "zentrel-hdr: " + c.errors);
    EXPECT_EQ(files.Bytes(Cache), cacheBefore) << "the cache is never written";
    // No temporary file is left, and no other file made.
    std::set<NativeString> pathsAfter = files.Paths();
    // The output may rightly appear during a run, so its name is taken out of both sets. What is
    // left must match exactly, which catches a stray temporary file as well as a file that
    // vanished.
    pathsAfter.erase(Output.native());
    std::set<NativeString> expectedPaths = pathsBefore;
    expectedPaths.erase(Output.native());
    EXPECT_EQ(pathsAfter, expectedPaths);
    switch (c.file) {
      case DriverCase::Kept:
        // The assertion ends the whole test here, so the later cases do not run, whereas a failed
        // EXPECT lets the table go on.
        ASSERT_TRUE(files.Exists(Output));
        EXPECT_EQ(files.Bytes(Output), before);
        break;
      case DriverCase::TheOtherFile:
        ASSERT_TRUE(files.Exists(Output));
        EXPECT_EQ(files.Bytes(Output), SampleCache().Bytes());
        break;
      case DriverCase::Absent:
        EXPECT_FALSE(files.Exists(Output));
        break;
      case DriverCase::Extracted:
      // Both results hold the same bytes; what sets them apart is the status and messages checked
      // above.
      case DriverCase::ExtractedButFailed:
        EXPECT_EQ(files.Bytes(Output), extracted);
        break;
      case DriverCase::FlagStillSet:
        // The length is checked first because the flags are read from the first sector.
        ASSERT_GE(files.Bytes(Output).size(), SectorSize);
        EXPECT_EQ(FlagsOnDisk(files.Bytes(Output)) & FlagSaveInProgress, FlagSaveInProgress);
        break;
    }
  }
}

// A fault at any one call of the files, from opening the cache to the folder's flush, in turn: the run
// ends with the message of what failed, the output holds what it held or the whole index (written in
// place, also a file that says a save was under way), no temporary file is left, and the same command run
// again without the fault extracts the index.
TEST(Extraction, AFaultAtAnyCallLeavesTheOutputAsItWasOrWholeAndBlocksNothing) {
  struct Scenario {
    const char* what;
    // No value means that there is no output at the start, which compares equal to an output still
    // absent after the run.
    std::optional<std::vector<std::uint8_t>> earlier;
    bool inPlace;
  };
  const std::vector<std::uint8_t> index = testing::SavedSampleCache().Bytes();
  std::size_t faults = 0;
  for (const Scenario& scenario : {Scenario{"a new output", std::nullopt, false},
                                   Scenario{"over an earlier extraction", EarlierExtraction(), false},
                                   Scenario{"in place over an earlier extraction", EarlierExtraction(), true}}) {
    SCOPED_TRACE(scenario.what);
    // The clean run and the faulty ones start from the same arrangement, so a call number found in
    // the first refers to the same operation in the others, up to the fault.
    const auto arrange = [&](TestFileSystem& files) {
      files.Add(Cache, SampleCache().Bytes());
      if (scenario.earlier) files.Add(Output, *scenario.earlier);
      files.staging.temporaryRefused = scenario.inPlace;
    };
    TestFileSystem clean;
    arrange(clean);
    TestConsole cleanConsole;
    TestDesktop cleanDesktop;
    // Must succeed before its count of calls is used; a run that stopped early would leave the
    // later calls untested.
    ASSERT_EQ(
        RunExtraction({"/tools/zentrel-hdr", Cache, Output}, {clean, cleanConsole, cleanDesktop, SystemPageMemory()}),
        0);
    std::map<std::string, int> outcomes;
    // The clean run's count sets the range: with 20 calls, the faults would fall on calls 0 to 19,
    // one in each run.
    for (std::uint64_t call = 0; call < clean.calls; ++call) {
      SCOPED_TRACE("call " + std::to_string(call) + " fails");
      TestFileSystem files;
      arrange(files);
      files.failingCall = call;
      TestConsole console;
      TestDesktop desktop;
      const int status =
          RunExtraction({"/tools/zentrel-hdr", Cache, Output}, {files, console, desktop, SystemPageMemory()});
      ++outcomes[console.output];
      // The comparison is with the whole output. "Can not save file\ndone\n" also ends in "done"
      // but must go with status 1.
      EXPECT_EQ(status, console.output == "done\n" ? 0 : 1);
      const std::set<NativeString> paths = files.Paths();
      // The cache and the output make two names at most, so a third could only be something left
      // behind.
      EXPECT_LE(paths.size(), 2u) << "a temporary file is left";
      const std::optional<std::vector<std::uint8_t>> after =
          files.Exists(Output) ? std::optional(files.Bytes(Output)) : std::nullopt;
      // A flagged file is accepted only when writing in place; through a temporary file the output
      // must stay whole. The size is tested before the flags are read, as the file may be shorter
      // than a sector.
      const bool flagged =
          scenario.inPlace && after && after->size() >= SectorSize && (FlagsOnDisk(*after) & FlagSaveInProgress) != 0;
      EXPECT_TRUE(after == scenario.earlier || after == index || flagged);
      // The run may get over some faults. If it says it succeeded, neither the earlier bytes nor a
      // flagged file will do.
      if (console.output == "done\n") {
        EXPECT_EQ(after, index);
      }
      // Nothing the fault left blocks the next run.
      TestFileSystem next;
      // The rerun gets a new file system without the fault, holding the cache and whatever stood
      // at the output. It keeps the scenario's refusal of temporary files, so a flagged leftover
      // is overwritten in place again.
      next.Add(Cache, SampleCache().Bytes());
      if (after) next.Add(Output, *after);
      next.staging.temporaryRefused = scenario.inPlace;
      TestConsole nextConsole;
      TestDesktop nextDesktop;
      EXPECT_EQ(
          RunExtraction({"/tools/zentrel-hdr", Cache, Output}, {next, nextConsole, nextDesktop, SystemPageMemory()}), 0)
          << nextConsole.output << nextConsole.errors;
      EXPECT_EQ(next.Bytes(Output), index);
    }
    faults += clean.calls;
    std::cout << "[ fault sweep ] " << scenario.what << ": a fault at each of " << clean.calls << " calls:";
    for (const auto& [message, times] : outcomes) {
      std::string shown = message;
      // Keeps the summary on one line: "Can not save file\ndone\n" is shown as "Can not save
      // file|done|".
      for (char& c : shown) c = c == '\n' ? '|' : c;
      std::cout << ' ' << times << " \"" << shown << '"';
    }
    std::cout << '\n';
  }
  // Guards against a sweep that tests nothing: if calls were no longer counted, the inner loop
  // would not run and the other checks would pass.
  EXPECT_GT(faults, 30u);
}

// A link named as the output is written where it leads, and stays a link; one that leads nowhere is no
// output, as no new file is made at the far end of a link.
TEST(Extraction, ALinkIsWrittenWhereItLeads) {
  // Lies in a different folder from the link, so the test can tell writing at the target from
  // writing beside the link.
  const NativePath Target = "elsewhere/real.hdr";
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "a link to an earlier extraction" : "a link that leads nowhere");
    TestFileSystem files;
    files.Add(Cache, SampleCache().Bytes());
    files.AddLink(Output, Target);
    if (targetExists) files.Add(Target, EarlierExtraction());
    TestConsole console;
    TestDesktop desktop;
    const int status =
        RunExtraction({"/tools/zentrel-hdr", Cache, Output}, {files, console, desktop, SystemPageMemory()});
    // Moving a new file onto the link's own name would replace the link with an ordinary file, so
    // this shows that the name was followed first.
    EXPECT_TRUE(files.IsLink(Output));
    if (targetExists) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(console.output, "done\n");
      EXPECT_EQ(files.Bytes(Target), testing::SavedSampleCache().Bytes());
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(console.output, "Can not open out.hdr\n");
      EXPECT_FALSE(files.Exists(Target));
    }
    // Three names are the cache, the link and its target; two are the cache and the link that
    // leads nowhere.
    EXPECT_EQ(files.Paths().size(), targetExists ? 3u : 2u) << "no temporary file is left";
  }
}

// With one path, the index goes beside the tool; when neither argument 0 nor the system tells where the tool
// is, it goes nowhere rather than into the current directory.
TEST(Extraction, DefaultOutputNeedsTheToolsDirectory) {
  // Argument 0 is a bare name here, without a folder, so the tool's place can come only from what
  // the file system says about the running executable.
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
      // A relative name would land in the current directory, which is the fallback that must not
      // happen.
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
    // A value is the exit status of a question that was answered; no value tells the caller to go
    // on and treat the argument as a path.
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
  // No cache was added to this file system, yet the result is still no value: a missing file does
  // not turn an ordinary path into a question.
  EXPECT_EQ(AnswerHelpOrVersion({"zentrel-hdr", Cache}, {files, console, desktop, SystemPageMemory()}), std::nullopt);
}

}  // namespace
}  // namespace zentrel::hdr
