#include <gtest/gtest.h>

#include "index/cache_index.h"
#include "index/format.h"
#include "tests/support/cache_builder.h"
#include "tests/support/faulty_file.h"
#include "tests/support/index_matchers.h"
#include "tests/support/memory_file.h"
#include "text/problem_text.h"

namespace zentrel {
namespace {

using testing::CacheBuilder;
using testing::CountingPages;
using testing::ExpectTablesOf;
using testing::FaultyFile;
using testing::FileCall;
using testing::FlagsOnDisk;
using testing::IndexOfSize;
using testing::MemoryFile;
using testing::SampleCache;
using testing::SavedSampleCache;
using testing::StoredName;

void LoadFrom(const std::vector<std::uint8_t>& bytes, CacheIndex& index) {
  MemoryFile file(bytes);
  ASSERT_TRUE(index.Load(file, SystemPageMemory()));
}

// The opening of most writer tests: `bytes` loaded into `index`, then saved to `output`. False when either
// fails.
[[nodiscard]] bool LoadAndSave(const std::vector<std::uint8_t>& bytes, CacheIndex& index, MemoryFile& output) {
  MemoryFile input(bytes);
  return index.Load(input, SystemPageMemory()) && index.Save(output, SystemPageMemory());
}

TEST(Writer, SavedSampleMatchesIndependentlyComposedBytes) {
  CacheIndex index;
  MemoryFile output;
  ASSERT_TRUE(LoadAndSave(SampleCache().Bytes(), index, output));
  EXPECT_EQ(output.bytes, SavedSampleCache().Bytes());
  // The whole index fits in the first sector, which goes out flagged and is flushed to the device first;
  // the file's length set and flushed; the commit: the read-back, the first sector again, flushed once more.
  EXPECT_EQ(output.calls, (std::vector<FileCall>{{FileCall::Seek, 0, 0},
                                                 {FileCall::Write, 512, 512},
                                                 {FileCall::Flush, 0, 0},
                                                 {FileCall::SetLength, 512, 0},
                                                 {FileCall::Flush, 0, 0},
                                                 {FileCall::Seek, 0, 0},
                                                 {FileCall::Read, 524288, 512},
                                                 {FileCall::Read, 523776, 0},
                                                 {FileCall::Seek, 0, 0},
                                                 {FileCall::Write, 512, 512},
                                                 {FileCall::Flush, 0, 0}}));
}

TEST(Writer, RoundTripKeepsTheTablesAndCommitsTheHeader) {
  const CacheBuilder saved = SavedSampleCache();
  CacheIndex first;
  MemoryFile output;
  ASSERT_TRUE(LoadAndSave(SampleCache().Bytes(), first, output));
  CacheIndex second;
  LoadFrom(output.bytes, second);
  ExpectTablesOf(saved, second);
  EXPECT_EQ(second.header.saveCount(), SampleCache().saveCount + 1);
  EXPECT_EQ(second.header.flags() & FlagSaveInProgress, 0u);
  EXPECT_EQ(first.header.bytes, second.header.bytes);
}

TEST(Writer, EmptyIndexIsOneSectorOfHeaderAndZeros) {
  CacheBuilder cache;
  cache.patternedHeader = false;
  CacheIndex index;
  MemoryFile output;
  ASSERT_TRUE(LoadAndSave(cache.Bytes(), index, output));
  cache.saveCount = 1;
  cache.padToSector = true;
  EXPECT_EQ(output.bytes, cache.Bytes());
  EXPECT_EQ(output.bytes.size(), 512u);
}

TEST(Writer, ShortHeaderIndexIsSavedInTheCurrentLayout) {
  CacheBuilder cache = SampleCache();
  cache.version = IndexVersionShort;
  cache.shortHeader = true;
  const auto bytes = cache.Bytes();
  CacheIndex index;
  MemoryFile output;
  ASSERT_TRUE(LoadAndSave(bytes, index, output));
  CacheIndex reloaded;
  LoadFrom(output.bytes, reloaded);
  EXPECT_EQ(reloaded.header.version(), IndexVersionCurrent);
  // The 68 table bytes that the short header was followed by stay in the header.
  EXPECT_TRUE(std::equal(bytes.begin() + 64, bytes.begin() + 132, output.bytes.begin() + 64));
}

struct NameCase {
  const char* name;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
  std::u16string stored;
  std::u16string written;  // the units after the count
};

class WrittenNameTest : public ::testing::TestWithParam<NameCase> {};

// Loads and saves `cache`: the file must be the cache after one save, its names written as `written`.
void ExpectNamesWrittenAs(CacheBuilder cache, const std::vector<std::u16string>& written) {
  CacheIndex index;
  MemoryFile output;
  ASSERT_TRUE(LoadAndSave(cache.Bytes(), index, output));

  cache.saveCount = 1;
  cache.padToSector = true;
  cache.usagePercent = index.header.usagePercent();
  for (std::size_t row = 0; row < written.size(); ++row) cache.entries[row].name = written[row];
  EXPECT_EQ(output.bytes, cache.Bytes());
}

TEST_P(WrittenNameTest, EndsAtItsFirstNul) {
  CacheBuilder cache;
  cache.entries.push_back({.byteLength = 1, .firstBlock = 1000, .name = GetParam().stored});
  ExpectNamesWrittenAs(cache, {GetParam().written});
}

// Every length around the scan's four-unit words, with its first NUL at every place or nowhere, and a
// second NUL after the first.
TEST(Writer, NameEndsAtItsFirstNulWhateverItsLengthAndPlace) {
  CacheBuilder cache;
  std::vector<std::u16string> written;
  for (std::size_t length = 0; length <= 13; ++length) {
    for (std::size_t nul = 0; nul <= length; ++nul) {
      std::u16string stored(length, u'\u8001');
      if (nul < length) stored[nul] = u'\0';
      if (nul + 2 < length) stored[nul + 2] = u'\0';
      cache.entries.push_back({.byteLength = 1, .firstBlock = 1000, .name = stored});
      written.push_back(StoredName(stored.substr(0, nul)));
    }
  }
  ExpectNamesWrittenAs(cache, written);
}

INSTANTIATE_TEST_SUITE_P(
    Writer, WrittenNameTest,
    ::testing::Values(
        NameCase{"EndingInItsNul", StoredName(u"file.bin"), StoredName(u"file.bin")},
        NameCase{"NoUnitsGainsANul", u"", StoredName(u"")},
        NameCase{"NulInTheMiddleEndsThere", std::u16string(u"ab\0cd", 5), StoredName(u"ab")},
        NameCase{"NoNulGainsOne", u"abc", StoredName(u"abc")},
        NameCase{"NulInALaterWordEndsThere", std::u16string(u"abcdefg\0hij\0", 12), StoredName(u"abcdefg")},
        NameCase{"UnitsCloseToNulAreKept", StoredName(u"\u0001\u8000\uffff\u0100\u0101\u0080\u8001\u00ff\u7fff"),
                 StoredName(u"\u0001\u8000\uffff\u0100\u0101\u0080\u8001\u00ff\u7fff")},
        NameCase{"LongestWithNulAtTheEnd", StoredName(std::u16string(65534, u'n')),
                 StoredName(std::u16string(65534, u'n'))},
        // No room for a NUL in a 16-bit count: written as it stands rather than lost.
        NameCase{"LongestWithoutNulSurvivesUnchanged", std::u16string(65535, u'n'), std::u16string(65535, u'n')}),
    [](const auto& info) { return info.param.name; });

TEST(Writer, IndexOfExactlyOneBufferIsWrittenByTheFinalFlush) {
  CacheBuilder cache = IndexOfSize(TransferBufferBytes, 25);
  CacheIndex index;
  MemoryFile output;
  ASSERT_TRUE(LoadAndSave(cache.Bytes(), index, output));
  // The first sector alone and flushed; then the whole index, the last full buffer written only at the end.
  EXPECT_EQ(output.calls, (std::vector<FileCall>{{FileCall::Seek, 0, 0},
                                                 {FileCall::Write, 512, 512},
                                                 {FileCall::Flush, 0, 0},
                                                 {FileCall::Seek, 0, 0},
                                                 {FileCall::Write, 524288, 524288},
                                                 {FileCall::SetLength, 524288, 0},
                                                 {FileCall::Flush, 0, 0},
                                                 {FileCall::Seek, 0, 0},
                                                 {FileCall::Read, 524288, 524288},
                                                 {FileCall::Seek, 0, 0},
                                                 {FileCall::Write, 512, 512},
                                                 {FileCall::Flush, 0, 0}}));
  cache.saveCount = 1;
  cache.usagePercent = index.header.usagePercent();
  EXPECT_EQ(output.bytes, cache.Bytes());
}

TEST(Writer, MultiBufferIndexPadsWithTheBuffersStaleBytes) {
  CacheBuilder cache = IndexOfSize(2 * TransferBufferBytes + 1000, 22);
  CacheIndex index;
  MemoryFile output;
  ASSERT_TRUE(LoadAndSave(cache.Bytes(), index, output));
  cache.saveCount = 1;
  cache.usagePercent = index.header.usagePercent();
  const auto bytes = cache.Bytes();
  ASSERT_EQ(output.bytes.size(), RoundUpToSector(bytes.size()));
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), output.bytes.begin()));
  // The padding is what the previous buffer load left at the same buffer positions.
  for (std::size_t at = bytes.size(); at < output.bytes.size(); ++at) {
    ASSERT_EQ(output.bytes[at], output.bytes[at - TransferBufferBytes]) << "offset " << at;
  }
  // The first sector alone, two full buffers, the rest, the first sector again.
  EXPECT_EQ(output.CountCalls(FileCall::Write), 5u);
}

struct RefusalCase {
  const char* name;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
  std::uint32_t blockSize;
  std::uint64_t capacityBytes;
  std::uint32_t byteLength;
  SaveProblem::Kind problem;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, WritesNothing) {
  const auto& c = GetParam();
  CacheBuilder cache;
  cache.blockSize = c.blockSize;
  cache.capacityBytes = c.capacityBytes;
  cache.indexAreaBytes = 0;
  cache.entries.push_back({.byteLength = c.byteLength, .firstBlock = 0xFFFFFF00, .name = StoredName(u"x")});
  CacheIndex index;
  LoadFrom(cache.Bytes(), index);
  MemoryFile output;
  const IndexHeader before = index.header;
  SaveProblem problem;
  EXPECT_FALSE(index.PrepareSave(problem));
  EXPECT_EQ(problem.kind, c.problem);
  EXPECT_FALSE(index.Save(output, SystemPageMemory()));
  EXPECT_TRUE(output.calls.empty());
  // Only a usage figure that does not fit is known after the trim it depends on.
  if (c.name != std::string_view("UsageBeyond32Bits")) {
    EXPECT_EQ(index.header.bytes, before.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Writer, RefusalTest,
    ::testing::Values(RefusalCase{"ZeroBlockSize", 0, 1 << 20, 1, SaveProblem::Kind::NoBlockSize},
                      RefusalCase{"ZeroCapacity", 4096, 0, 1, SaveProblem::Kind::NoCapacity},
                      RefusalCase{"AreaBeyond32Bits", 0x40000000, 1ull << 40, 1, SaveProblem::Kind::AreaTooLarge},
                      RefusalCase{"UsageBeyond32Bits", 4096, 1, 0xFFFFFFFF, SaveProblem::Kind::UsageTooLarge}),
    [](const auto& info) { return info.param.name; });

// A refusal is known before anything changes: the index in memory keeps its header, and the file is not
// touched at all.
TEST(Writer, InconsistentTablesAreRefusedBeforeAnythingChanges) {
  CacheIndex index;
  LoadFrom(SampleCache().Bytes(), index);
  index.trailWords.pop_back();
  const IndexHeader before = index.header;
  SaveProblem problem;
  EXPECT_FALSE(index.PrepareSave(problem));
  EXPECT_EQ(problem.kind, SaveProblem::Kind::InconsistentTables);
  EXPECT_EQ(SaveProblemText(problem), "the four per-entry tables differ in length");
  MemoryFile output;
  EXPECT_FALSE(index.Save(output, SystemPageMemory()));
  EXPECT_TRUE(output.calls.empty());
  EXPECT_EQ(index.header.bytes, before.bytes);
}

TEST(Writer, FailedTransfersLeaveTheFlagSetOnDisk) {
  const auto source = IndexOfSize(2 * TransferBufferBytes + 1000, 22).Bytes();
  FaultyFile clean;
  {
    CacheIndex index;
    ASSERT_TRUE(LoadAndSave(source, index, clean));
  }
  std::vector<std::size_t> transfers;
  for (std::size_t call = 0; call < clean.calls.size(); ++call) {
    const FileCall::Kind kind = clean.calls[call].kind;
    if (kind == FileCall::Read || kind == FileCall::Write) transfers.push_back(call);
  }
  // Transfers of a save: the first sector, three buffer writes, the read-back (one read: the file is
  // longer), the rewrite.
  ASSERT_EQ(transfers.size(), 6u);
  for (std::size_t failing = 0; failing < transfers.size(); ++failing) {
    CacheIndex index;
    LoadFrom(source, index);
    FaultyFile output;
    output.Schedule(transfers[failing], {testing::Fault::Fail});
    CountingPages pages;
    EXPECT_FALSE(index.Save(output, pages)) << "transfer " << failing;
    EXPECT_EQ(pages.obtained, 1);
    EXPECT_EQ(pages.givenBack, 1);
    if (output.bytes.size() >= 512) {
      EXPECT_EQ(FlagsOnDisk(output.bytes) & FlagSaveInProgress, FlagSaveInProgress) << "transfer " << failing;
    }
  }
}

// The flagged first sector is on the device before the body, the body and the length before the commit
// rewrites the first sector, and the commit before the save reports success: a failed flush before the
// commit leaves the flag set on disk, and every failure fails the save at once.
TEST(Writer, FailedFlushFailsTheSaveAndBeforeTheCommitKeepsTheFlagSet) {
  FaultyFile clean;
  {
    CacheIndex index;
    ASSERT_TRUE(LoadAndSave(SampleCache().Bytes(), index, clean));
  }
  std::vector<std::size_t> flushes;
  for (std::size_t call = 0; call < clean.calls.size(); ++call) {
    if (clean.calls[call].kind == FileCall::Flush) flushes.push_back(call);
  }
  ASSERT_EQ(flushes.size(), 3u);
  for (std::size_t i = 0; i < flushes.size(); ++i) {
    CacheIndex index;
    LoadFrom(SampleCache().Bytes(), index);
    FaultyFile output;
    output.Schedule(flushes[i], {testing::Fault::Fail});
    EXPECT_FALSE(index.Save(output, SystemPageMemory())) << "flush " << i;
    const bool beforeTheCommit = i + 1 < flushes.size();
    EXPECT_EQ(FlagsOnDisk(output.bytes) & FlagSaveInProgress, beforeTheCommit ? FlagSaveInProgress : 0u);
    EXPECT_EQ(output.calls.size(), flushes[i] + 1);
  }
}

TEST(Writer, RefusedBufferFailsTheSave) {
  CacheIndex index;
  LoadFrom(SampleCache().Bytes(), index);
  MemoryFile output;
  CountingPages pages;
  pages.refuse = true;
  EXPECT_FALSE(index.Save(output, pages));
  EXPECT_TRUE(output.bytes.empty());
}

}  // namespace
}  // namespace zentrel
