#include "platform/read_ahead_file.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "index/cache_index.h"
#include "tests/support/memory_file.h"
#include "tests/support/synthetic_cache.h"
#include "tests/support/unreadable_stretch.h"

namespace zentrel {
namespace {

using testing::FileCall;
using testing::MemoryFile;
using testing::UnreadableStretch;

constexpr std::uint32_t Block = 1024;  // small blocks, so that short sequences cross many of them

// One call on a file, and what came of it.
struct Step {
  enum Kind { Read, Write, Seek, Flush } kind;
  std::uint64_t value;  // the byte count, or the offset of a seek
};

struct Outcome {
  bool succeeded;
  std::uint32_t moved;
  std::vector<std::uint8_t> bytes;  // what a read delivered, all `count` bytes of the destination
  bool operator==(const Outcome&) const = default;
};

std::vector<std::uint8_t> Counting(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
  return bytes;
}

std::vector<Outcome> Apply(File& file, const std::vector<Step>& steps) {
  std::vector<Outcome> outcomes;
  std::uint8_t writeValue = 0x80;
  for (const Step& step : steps) {
    Outcome outcome{};
    const auto count = static_cast<std::uint32_t>(step.value);
    switch (step.kind) {
      case Step::Read:
        // A destination with old bytes in it: what a read leaves untouched must stay as it was.
        outcome.bytes.assign(count, 0xEE);
        outcome.succeeded = file.Read(outcome.bytes.data(), count, outcome.moved);
        break;
      case Step::Write: {
        const std::vector<std::uint8_t> source(count, writeValue++);
        outcome.succeeded = file.Write(source.data(), count, outcome.moved);
        break;
      }
      case Step::Seek:
        outcome.succeeded = file.Seek(step.value);
        break;
      case Step::Flush:
        outcome.succeeded = file.Flush();
        break;
    }
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

std::string Describe(const std::vector<Step>& steps) {
  std::string text;
  for (const Step& step : steps) text += "RWSF"[step.kind] + std::to_string(step.value) + " ";
  return text;
}

// Runs `steps` on a file straight and on a copy through read-ahead: each call must come out the same,
// and so must the file. The steps are any calls, not only the store's whole sectors.
void ExpectSameAsDirect(const MemoryFile& original, const std::vector<Step>& steps, std::uint32_t blockBytes) {
  MemoryFile direct = original;
  direct.wholeSectors = false;
  MemoryFile inner = direct;
  ReadAheadFile readAhead(inner, /*readAhead=*/true, 0, blockBytes);
  const std::vector<Outcome> expected = Apply(direct, steps);
  const std::vector<Outcome> actual = Apply(readAhead, steps);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(actual[i], expected[i]) << "call " << i << " of " << Describe(steps);
  }
  EXPECT_EQ(inner.bytes, direct.bytes) << Describe(steps);
}

struct SequenceCase {
  const char* name;
  friend void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
  std::size_t fileSize;
  std::vector<Step> steps;
};

class ReadAheadSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ReadAheadSequenceTest, EveryCallReturnsWhatTheFileWould) {
  ExpectSameAsDirect(MemoryFile(Counting(GetParam().fileSize)), GetParam().steps, Block);
}

constexpr auto R = Step::Read;
constexpr auto W = Step::Write;
constexpr auto S = Step::Seek;
constexpr auto F = Step::Flush;

INSTANTIATE_TEST_SUITE_P(
    Sequences, ReadAheadSequenceTest,
    ::testing::Values(
        SequenceCase{"EmptyFile", 0, {{R, 512}, {R, 0}, {R, 4096}}},
        SequenceCase{"SmallReadsAcrossBlocks", 3000, {{R, 132}, {R, 380}, {R, 700}, {R, 900}, {R, 512}, {R, 512}}},
        SequenceCase{"ShortReadAtTheEndThenNothing", 1500, {{R, 1024}, {R, 1024}, {R, 1024}, {R, 1}}},
        SequenceCase{"EndExactlyAtABlock", 2048, {{R, 1000}, {R, 1048}, {R, 512}}},
        SequenceCase{"LargeRequestAfterPartOfABlock", 10000, {{R, 100}, {R, 5000}, {R, 3000}, {R, 4000}}},
        SequenceCase{"LargeRequestPastTheEnd", 2500, {{R, 300}, {R, 4096}, {R, 4096}}},
        SequenceCase{"SeekBackInsideTheBlock", 3000, {{R, 600}, {S, 100}, {R, 200}, {S, 2900}, {R, 512}}},
        SequenceCase{"SeekPastTheEnd", 3000, {{R, 10}, {S, 5000}, {R, 512}, {S, 0}, {R, 512}}},
        SequenceCase{"WriteWhereTheReaderStands", 3000, {{R, 100}, {W, 50}, {R, 100}, {S, 0}, {R, 400}}},
        SequenceCase{"WriteExtendsTheFile", 1000, {{R, 900}, {W, 600}, {F, 0}, {S, 0}, {R, 2048}, {R, 512}}},
        SequenceCase{"ReadBackAfterWriting", 0, {{W, 3000}, {S, 0}, {R, 1024}, {S, 512}, {W, 200}, {S, 0}, {R, 4096}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Random mixes of small and large reads, seeks and writes on files of every size around the block size.
TEST(ReadAheadFile, RandomSequencesReturnWhatTheFileWould) {
  std::mt19937 random(20261220);
  const std::uint32_t requestSizes[] = {0, 1, 2, 68, 132, 380, 512, Block - 1, Block, Block + 1, 3 * Block, 5000};
  for (int round = 0; round < 300; ++round) {
    const std::size_t fileSize = std::uniform_int_distribution<std::size_t>(0, 6 * Block)(random);
    std::vector<Step> steps;
    for (int i = 0; i < 40; ++i) {
      const int what = std::uniform_int_distribution<int>(0, 9)(random);
      if (what < 7) {
        steps.push_back({R, requestSizes[random() % std::size(requestSizes)]});
      } else if (what < 9) {
        steps.push_back({S, std::uniform_int_distribution<std::uint64_t>(0, fileSize + Block)(random)});
      } else {
        steps.push_back({W, std::uniform_int_distribution<std::uint64_t>(0, 2 * Block)(random)});
      }
    }
    ExpectSameAsDirect(MemoryFile(Counting(fileSize)), steps, Block);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Read ahead with any calls, not only the store's.
UnreadableStretch UnreadableFrom(std::uint64_t badFrom) {
  UnreadableStretch file(Counting(4 * Block), badFrom);
  file.wholeSectors = false;
  return file;
}

// Reading ahead must not turn a fault beyond what was asked into a failure of what was asked.
TEST(ReadAheadFile, AFaultBeyondTheRequestIsNotTheRequestsFault) {
  const std::vector<std::vector<Step>> sequences = {
      {{R, 132}, {R, 380}, {R, 512}, {R, 512}},  // reaches the stretch on the third read
      {{R, 1000}, {R, 100}, {S, 0}, {R, 1200}},  // fails at the stretch, then starts again
      {{R, 10}, {W, 10}, {R, 10}, {R, 2000}},
  };
  for (const std::vector<Step>& steps : sequences) {
    const UnreadableStretch file = UnreadableFrom(Block + 100);
    UnreadableStretch direct = file;
    UnreadableStretch inner = file;
    ReadAheadFile readAhead(inner, true, 0, Block);
    EXPECT_EQ(Apply(readAhead, steps), Apply(direct, steps)) << Describe(steps);
  }
}

// Pipes and devices cannot be read twice: the wrapper passes their calls through one for one.
TEST(ReadAheadFile, WithoutReadAheadEveryCallGoesStraightThrough) {
  MemoryFile direct(Counting(5000));
  direct.transferLimit = 300;  // as a pipe delivers what it holds
  direct.wholeSectors = false;
  MemoryFile inner = direct;
  ReadAheadFile passThrough(inner, /*readAhead=*/false, 0, Block);
  const std::vector<Step> steps = {{R, 132}, {R, 2000}, {W, 10}, {F, 0}, {S, 0}, {R, 512}};
  EXPECT_EQ(Apply(passThrough, steps), Apply(direct, steps));
  EXPECT_EQ(inner.calls, direct.calls);
}

// What it is for: the loader's refills of a sector or so, for names, become a block's worth of reads, and
// the index loads the same.
TEST(ReadAheadFile, LoadsTheSameIndexInFewerReads) {
  const bench::SyntheticCache cache({.entries = 20000, .extents = 100, .insidePercent = 0, .trailingBytes = 700});
  MemoryFile direct(cache.Builder().Bytes());
  MemoryFile inner = direct;
  ReadAheadFile readAhead(inner, true);
  CacheIndex expected;
  CacheIndex actual;
  ASSERT_TRUE(expected.Load(direct, SystemPageMemory()));
  ASSERT_TRUE(actual.Load(readAhead, SystemPageMemory()));

  // The whole index, as a save writes it, must be the same.
  MemoryFile expectedSaved;
  MemoryFile actualSaved;
  ASSERT_TRUE(expected.Save(expectedSaved, SystemPageMemory()));
  ASSERT_TRUE(actual.Save(actualSaved, SystemPageMemory()));
  EXPECT_EQ(actualSaved.bytes, expectedSaved.bytes);
  const std::uint64_t blocks = direct.bytes.size() / ReadAheadFile::DefaultBlockBytes + 1;
  EXPECT_GT(direct.CountCalls(FileCall::Read), 1000u);
  EXPECT_LE(inner.CountCalls(FileCall::Read), 2 * blocks + 2);
}

}  // namespace
}  // namespace zentrel
