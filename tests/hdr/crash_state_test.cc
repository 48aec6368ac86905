// Every state that a crash during an extraction can leave, enumerated rather than argued. The run is made
// in-process on a file system that records each change to its files and names in order; the states are
// then rebuilt from that record, as a crash-consistency checker would: of each file, what was flushed is
// stored, and of the changes since its last flush any may have been stored and none of the rest, each
// sector of a write on its own and each change of the length on its own; of the folder's names, what was
// flushed is stored, and of the renames, exchanges, creations and removals since, those up to any point
// (a journal keeps them in order).
//
// Each state must leave at the output's path the earlier file (no file, for a new output) or the finished
// index; written in place, where the folder takes no new file, also a file flagged as this very save's.
// A temporary file may be left beside it. And no state may block the next run: the same command, run on
// each state, must extract the index, leave a temporary file that an earlier run left as it is, and say
// "done".
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "hdr/extraction.h"
#include "index/format.h"
#include "tests/support/cache_builder.h"
#include "tests/support/name_changes.h"
#include "tests/support/test_environment.h"

namespace zentrel::hdr {
namespace {

using testing::ApplyName;
using testing::CacheBuilder;
using testing::FileEvent;
using testing::Names;
using testing::TestConsole;
using testing::TestDesktop;
using testing::TestFileSystem;

const NativePath Cache = "cache.zcache";
const NativePath Output = "out.hdr";
using Bytes = std::vector<std::uint8_t>;

// One change to a file's bytes that the system may or may not have stored when the crash came.
struct Change {
  bool setsLength;
  std::uint64_t offset;  // where a sector's bytes go, or the length set
  Bytes bytes;
};

void Apply(const Change& change, Bytes& file) {
  if (change.setsLength) {
    file.resize(change.offset);
    return;
  }
  if (file.size() < change.offset + change.bytes.size()) file.resize(change.offset + change.bytes.size());
  std::copy(change.bytes.begin(), change.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(change.offset));
}

bool ChangesNames(FileEvent::Kind kind) {
  return kind == FileEvent::Named || kind == FileEvent::Renamed || kind == FileEvent::Exchanged ||
         kind == FileEvent::Unnamed;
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

// What a crash leaves: every name the folder holds, with the bytes of its file.
using CrashState = std::map<NativeString, Bytes>;

// Replays the record of a run from the files as they stood before it, and calls `each` with every state a
// crash at any moment could leave.
// `objects` are the numbers of the files that were there.
template <typename Each>
void ForEachCrashState(const std::vector<FileEvent>& events, const CrashState& before, const Names& objects,
                       std::mt19937& random, Each each) {
  // The files by object: what is stored for certain, and the changes since the last flush.
  std::map<std::uint64_t, Bytes> durable;
  std::map<std::uint64_t, std::vector<Change>> pending;
  Names durableNames = objects, names = objects;
  for (const auto& [path, bytes] : before) durable[objects.at(path)] = bytes;
  std::vector<FileEvent> pendingNames;
  const auto enumerate = [&] {
    // At most one file has changes pending at a time: the one being written.
    std::uint64_t written = 0;
    for (const auto& [file, changes] : pending) {
      if (!changes.empty()) written = file;
    }
    const std::vector<Change> none;
    const std::vector<Change>& changes = written != 0 ? pending.at(written) : none;
    for (const std::vector<bool>& subset : StoredSubsets(changes.size(), random)) {
      Bytes writtenBytes = written != 0 ? durable[written] : Bytes{};
      for (std::size_t i = 0; i < changes.size(); ++i) {
        if (subset[i]) Apply(changes[i], writtenBytes);
      }
      Names stored = durableNames;
      for (std::size_t prefix = 0; prefix <= pendingNames.size(); ++prefix) {
        if (prefix > 0) ApplyName(pendingNames[prefix - 1], stored);
        CrashState state;
        for (const auto& [path, file] : stored) state[path] = file == written ? writtenBytes : durable[file];
        each(state);
      }
    }
  };
  for (const FileEvent& event : events) {
    if (event.kind == FileEvent::Flush || event.kind == FileEvent::FolderFlushed || ChangesNames(event.kind)) {
      enumerate();
    }
    switch (event.kind) {
      case FileEvent::Write:
        for (std::size_t at = 0; at < event.bytes.size(); at += SectorSize) {
          const std::size_t end = std::min<std::size_t>(at + SectorSize, event.bytes.size());
          pending[event.object].push_back({false,
                                           event.offset + at,
                                           {event.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                            event.bytes.begin() + static_cast<std::ptrdiff_t>(end)}});
        }
        break;
      case FileEvent::SetLength:
        pending[event.object].push_back({true, event.offset, {}});
        break;
      case FileEvent::Flush:
        for (const Change& change : pending[event.object]) Apply(change, durable[event.object]);
        pending[event.object].clear();
        break;
      case FileEvent::FolderFlushed:
        for (const FileEvent& change : pendingNames) ApplyName(change, durableNames);
        pendingNames.clear();
        break;
      default:
        ApplyName(event, names);
        pendingNames.push_back(event);
        break;
    }
  }
  enumerate();
}

// An extraction of `builder`, as the tool writes it: the earlier output of an earlier run, or the index.
Bytes ExtractionOf(const CacheBuilder& builder) {
  TestFileSystem files;
  files.Add(Cache, builder.Bytes());
  TestConsole console;
  TestDesktop desktop;
  EXPECT_EQ(RunExtraction({"/tools/zentrel-hdr", Cache, Output}, {files, console, desktop, SystemPageMemory()}), 0);
  return files.Bytes(Output);
}

// Whether a file at the output is the leftover of a save written in place and cut short: flagged, and
// beginning as the finished index does but for the flag.
bool IsThisSavesLeftover(const Bytes& state, const Bytes& index) {
  if (state.size() < SectorSize || (testing::FlagsOnDisk(state) & FlagSaveInProgress) == 0) return false;
  Bytes flagged(index.begin(), index.begin() + SectorSize);
  flagged[36] |= FlagSaveInProgress;
  return std::equal(flagged.begin(), flagged.end(), state.begin());
}

struct CrashCase {
  const char* what;
  CacheBuilder cache;
  std::optional<CacheBuilder> earlier;  // what the output held before: an earlier extraction, or no file
  bool inPlace = false;                 // the folder takes no new file
  bool moveRefused = false;             // the temporary file is refused its place, so the save goes in place
  bool earlierIsADocument = false;      // the output held a file of another kind, which is replaced too
};

// A small index of four sectors, and one of three buffers.
CacheBuilder FourSectors() { return testing::IndexOfSize(132 + 24 * 78 + 8 * 4, 22); }
CacheBuilder ThreeBuffers() { return testing::IndexOfSize(132 + 14000 * 78 + 8 * 4, 22); }

TEST(CrashStates, EveryStateHoldsTheEarlierFileOrTheIndexAndNoneBlocksTheNextRun) {
  const CrashCase cases[] = {
      {"a new output", FourSectors(), std::nullopt},
      {"over a shorter earlier extraction", FourSectors(), testing::SampleCache()},
      {"over a longer earlier extraction", FourSectors(), testing::IndexOfSize(132 + 60 * 78 + 8 * 4, 22)},
      {"a new output of several buffers", ThreeBuffers(), std::nullopt},
      {"several buffers over a shorter extraction", ThreeBuffers(), FourSectors()},
      {"several buffers over a longer extraction", ThreeBuffers(), testing::IndexOfSize(132 + 20000 * 78 + 8 * 4, 22)},
      {"in place over a shorter extraction", FourSectors(), testing::SampleCache(), true},
      {"in place over a longer extraction", FourSectors(), testing::IndexOfSize(132 + 60 * 78 + 8 * 4, 22), true},
      {"several buffers in place over a shorter one", ThreeBuffers(), FourSectors(), true},
      {"several buffers in place over a longer one", ThreeBuffers(), testing::IndexOfSize(132 + 20000 * 78 + 8 * 4, 22),
       true},
      {"in place after the move was refused", FourSectors(), testing::IndexOfSize(132 + 60 * 78 + 8 * 4, 22), false,
       true},
      {"an index of one sector over a document", testing::SampleCache(), testing::SampleCache(), false, false, true},
      {"an index of one sector in place over a document", testing::SampleCache(), testing::SampleCache(), true, false,
       true},
  };
  std::mt19937 random(20261221);
  std::size_t allStates = 0;
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes index = ExtractionOf(c.cache);
    const std::optional<Bytes> earlier = c.earlierIsADocument ? std::optional<Bytes>(Bytes(3000, 'x'))
                                         : c.earlier          ? std::optional<Bytes>(ExtractionOf(*c.earlier))
                                                              : std::nullopt;
    CrashState before = {{Cache.native(), c.cache.Bytes()}};
    if (earlier) before[Output.native()] = *earlier;

    TestFileSystem files;
    Names objects;
    for (const auto& [path, bytes] : before) {
      files.Add(path, bytes);
      objects[path] = files.IdentityOf(path).object;
    }
    files.staging.temporaryRefused = c.inPlace;
    if (c.moveRefused) files.staging.move = PlaceOutcome::Refused;
    TestConsole console;
    TestDesktop desktop;
    ASSERT_EQ(RunExtraction({"/tools/zentrel-hdr", Cache, Output}, {files, console, desktop, SystemPageMemory()}), 0);
    ASSERT_EQ(console.output, "done\n");
    ASSERT_EQ(files.Bytes(Output), index);
    ASSERT_EQ(files.Paths().size(), 2u) << "nothing is left beside the output";

    std::size_t states = 0, leftovers = 0, flagged = 0;
    std::set<std::pair<std::optional<Bytes>, std::set<NativeString>>> rerun;
    ForEachCrashState(files.events, before, objects, random, [&](const CrashState& state) {
      ++states;
      ASSERT_EQ(state.at(Cache.native()), before.at(Cache.native())) << "the cache is never written";
      const auto output = state.find(Output.native());
      const std::optional<Bytes> atOutput = output == state.end() ? std::nullopt : std::optional<Bytes>(output->second);
      const bool thisSaves = atOutput && (c.inPlace || c.moveRefused) && IsThisSavesLeftover(*atOutput, index);
      ASSERT_TRUE(atOutput == earlier || atOutput == index || thisSaves) << "state " << states;
      if (thisSaves && atOutput != index) ++flagged;
      std::set<NativeString> others;
      for (const auto& [path, bytes] : state) {
        if (path != Cache.native() && path != Output.native()) others.insert(path);
      }
      if (!others.empty()) ++leftovers;
      for (const NativeString& other : others) {
        const std::string name = NativePath(other).string();
        ASSERT_TRUE(name.starts_with(".out.hdr.") && name.ends_with(".tmp")) << name;
      }
      rerun.insert({atOutput, others});
    });
    // The next run, on every distinct state: the output and the temporary files a crash may leave there.
    for (const auto& [atOutput, others] : rerun) {
      TestFileSystem next;
      next.Add(Cache, c.cache.Bytes());
      if (atOutput) next.Add(Output, *atOutput);
      for (const NativeString& other : others) next.Add(other, {'l', 'e', 'f', 't'});
      next.staging.temporaryRefused = c.inPlace;
      TestConsole nextConsole;
      TestDesktop nextDesktop;
      EXPECT_EQ(
          RunExtraction({"/tools/zentrel-hdr", Cache, Output}, {next, nextConsole, nextDesktop, SystemPageMemory()}),
          0);
      EXPECT_EQ(nextConsole.output, "done\n") << nextConsole.errors;
      EXPECT_EQ(next.Bytes(Output), index);
      for (const NativeString& other : others) {
        EXPECT_EQ(next.Bytes(other), (Bytes{'l', 'e', 'f', 't'})) << "a leftover is never read or written";
      }
    }
    EXPECT_GT(states, files.events.size()) << "more states than changes";
    std::cout << "[ crash states ] " << c.what << ": " << states << " states (" << flagged << " flagged in place, "
              << leftovers << " with a temporary file beside), " << rerun.size() << " distinct, each run again\n";
    allStates += states;
  }
  std::cout << "[ crash states ] " << allStates << " in all\n";
}

}  // namespace
}  // namespace zentrel::hdr
