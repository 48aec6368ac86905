// Every state that a crash during an extraction can leave of the output, enumerated rather than argued.
// The run is made in-process on a file system that records each change to the output in order; the
// states are then rebuilt from that record, as a crash-consistency checker would: what was flushed before
// a stretch of changes is stored, and of the stretch itself any of its changes may have been stored and
// none of the rest, each sector of a write on its own and each change of the length on its own.
//
// Each state must be one a later run or a person can recognise: the earlier file, a file whose header says
// a save was in progress, or the new index whole. A new output is empty before the run, and until its
// folder entry is flushed it may also be missing altogether, which is as before the run too; "done" comes
// only after that flush.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "hdr/extraction.h"
#include "index/format.h"
#include "tests/support/cache_builder.h"
#include "tests/support/test_environment.h"

namespace zentrel::hdr {
namespace {

using testing::CacheBuilder;
using testing::FileEvent;
using testing::TestConsole;
using testing::TestDesktop;
using testing::TestFileSystem;

const NativePath Cache = "cache.zcache";
const NativePath Output = "out.hdr";

using FileState = std::optional<std::vector<std::uint8_t>>;  // nothing: no file there

// One change the system may or may not have stored when the crash came.
struct Change {
  bool setsLength;
  std::uint64_t offset;  // where a sector's bytes go, or the length set
  std::vector<std::uint8_t> bytes;
};

void Apply(const Change& change, std::vector<std::uint8_t>& file) {
  if (change.setsLength) {
    file.resize(change.offset);
    return;
  }
  if (file.size() < change.offset + change.bytes.size()) file.resize(change.offset + change.bytes.size());
  std::copy(change.bytes.begin(), change.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(change.offset));
}

// The record of a run, cut into the stretches between flushes, each write into its sectors.
struct Record {
  std::vector<std::vector<Change>> stretches;
  std::size_t entryDurableAfter = SIZE_MAX;  // the stretch after which a new file's folder entry is stored
  bool created = false;
};

Record Cut(const std::vector<FileEvent>& events) {
  Record record;
  record.stretches.emplace_back();
  for (const FileEvent& event : events) {
    switch (event.kind) {
      case FileEvent::Created:
        record.created = true;
        break;
      case FileEvent::Write:
        for (std::size_t at = 0; at < event.bytes.size(); at += SectorSize) {
          const std::size_t end = std::min<std::size_t>(at + SectorSize, event.bytes.size());
          record.stretches.back().push_back({false,
                                             event.offset + at,
                                             {event.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                              event.bytes.begin() + static_cast<std::ptrdiff_t>(end)}});
        }
        break;
      case FileEvent::SetLength:
        record.stretches.back().push_back({true, event.offset, {}});
        break;
      case FileEvent::Flush:
        record.stretches.emplace_back();
        break;
      case FileEvent::CreationFlushed:
        record.entryDurableAfter = record.stretches.size() - 1;
        break;
    }
  }
  return record;
}

enum class Recognised { Earlier, SaveInProgress, NewIndex, Unrecognisable };

Recognised Recognise(const FileState& state, const FileState& earlier, const std::vector<std::uint8_t>& index) {
  if (state == earlier) return Recognised::Earlier;
  if (!state) return Recognised::Unrecognisable;
  if (*state == index) return Recognised::NewIndex;
  const std::vector<std::uint8_t>& bytes = *state;
  if (bytes.size() >= 40 && testing::FlagsOnDisk(bytes) & FlagSaveInProgress &&
      bytes[0] == (IndexVersionCurrent & 0xFF) && bytes[1] == (IndexVersionCurrent >> 8 & 0xFF) &&
      bytes[2] == (IndexVersionCurrent >> 16 & 0xFF) && bytes[3] == 0) {
    return Recognised::SaveInProgress;
  }
  return Recognised::Unrecognisable;
}

// Which of a stretch's changes were stored: every subset where there are few, otherwise a sample: random
// subsets, prefixes (a system that stores in order), prefixes and the whole stretch with one change missing.
std::vector<std::vector<bool>> StoredSubsets(std::size_t changes, std::mt19937& random) {
  std::vector<std::vector<bool>> subsets;
  if (changes <= 12) {
    for (std::uint32_t mask = 0; mask < (1u << changes); ++mask) {
      std::vector<bool> stored(changes);
      for (std::size_t i = 0; i < changes; ++i) stored[i] = (mask >> i & 1) != 0;
      subsets.push_back(stored);
    }
    return subsets;
  }
  std::uniform_int_distribution<std::size_t> anyChange(0, changes - 1);
  for (int sample = 0; sample < 48; ++sample) {
    std::vector<bool> stored(changes);
    for (std::size_t i = 0; i < changes; ++i) stored[i] = random() % 2 == 0;
    subsets.push_back(stored);
    std::vector<bool> allButOne(changes, true);
    allButOne[anyChange(random)] = false;
    subsets.push_back(allButOne);
    std::vector<bool> prefix(changes, false);
    const std::size_t length = anyChange(random) + 1;
    for (std::size_t i = 0; i < length; ++i) prefix[i] = true;
    subsets.push_back(prefix);
    prefix[random() % length] = false;
    subsets.push_back(prefix);
  }
  return subsets;
}

struct CrashCase {
  const char* what;
  CacheBuilder cache;
  std::optional<CacheBuilder> earlier;  // what the output held before: an earlier extraction, or no file
};

// An extraction of `builder`, as the tool writes it: the earlier output of an earlier run.
std::vector<std::uint8_t> ExtractionOf(const CacheBuilder& builder) {
  TestFileSystem files;
  files.Add(Cache, builder.Bytes());
  TestConsole console;
  TestDesktop desktop;
  EXPECT_EQ(RunExtraction({"/tools/zentrel-hdr", Cache, Output}, {files, console, desktop, SystemPageMemory()}), 0);
  return files.Bytes(Output);
}

// A small index of four sectors, and one of three buffers.
CacheBuilder FourSectors() { return testing::IndexOfSize(132 + 24 * 78 + 8 * 4, 22); }
CacheBuilder ThreeBuffers() { return testing::IndexOfSize(132 + 14000 * 78 + 8 * 4, 22); }

TEST(CrashStates, EveryStateIsTheEarlierFileAFlaggedFileOrTheNewIndex) {
  const CrashCase cases[] = {
      {"a new output", FourSectors(), std::nullopt},
      {"over a shorter earlier extraction", FourSectors(), testing::SampleCache()},
      {"over a longer earlier extraction", FourSectors(), testing::IndexOfSize(132 + 60 * 78 + 8 * 4, 22)},
      {"a new output of several buffers", ThreeBuffers(), std::nullopt},
      {"several buffers over a shorter extraction", ThreeBuffers(), FourSectors()},
      {"several buffers over a longer extraction", ThreeBuffers(), testing::IndexOfSize(132 + 20000 * 78 + 8 * 4, 22)},
  };
  std::mt19937 random(20261221);
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> index = ExtractionOf(c.cache);
    TestFileSystem files;
    files.Add(Cache, c.cache.Bytes());
    FileState earlier;
    if (c.earlier) {
      earlier = ExtractionOf(*c.earlier);
      files.Add(Output, *earlier);
    }
    TestConsole console;
    TestDesktop desktop;
    ASSERT_EQ(RunExtraction({"/tools/zentrel-hdr", Cache, Output}, {files, console, desktop, SystemPageMemory()}), 0);
    ASSERT_EQ(console.output, "done\n");
    ASSERT_EQ(files.Bytes(Output), index);

    const Record record = Cut(files.Events(Output));
    ASSERT_EQ(record.created, !c.earlier);
    if (record.created) {
      // "done" comes only once the new file's entry is stored: nothing of the run is left to a crash.
      ASSERT_EQ(record.entryDurableAfter, record.stretches.size() - 1);
      ASSERT_TRUE(record.stretches.back().empty());
    }
    std::vector<std::uint8_t> stored = earlier.value_or(std::vector<std::uint8_t>{});
    std::size_t statesSeen = 0;
    for (std::size_t s = 0; s < record.stretches.size(); ++s) {
      const std::vector<Change>& stretch = record.stretches[s];
      for (const std::vector<bool>& subset : StoredSubsets(stretch.size(), random)) {
        std::vector<std::uint8_t> state = stored;
        for (std::size_t i = 0; i < stretch.size(); ++i) {
          if (subset[i]) Apply(stretch[i], state);
        }
        const Recognised recognised = Recognise(state, earlier.value_or(std::vector<std::uint8_t>{}), index);
        ASSERT_NE(recognised, Recognised::Unrecognisable) << "stretch " << s << " of " << record.stretches.size();
        ++statesSeen;
      }
      for (const Change& change : stretch) Apply(change, stored);
    }
    EXPECT_EQ(stored, index) << "what was flushed is the new index";
    EXPECT_GT(statesSeen, record.stretches.size());
  }
}

}  // namespace
}  // namespace zentrel::hdr
