#include <gtest/gtest.h>

#include "index/cache_index.h"
#include "index/format.h"
#include "tests/support/cache_builder.h"
#include "tests/support/faulty_file.h"
#include "tests/support/index_matchers.h"
#include "tests/support/memory_file.h"

namespace zentrel {
namespace {

using testing::CacheBuilder;
using testing::CountingPages;
using testing::ExpectTablesOf;
using testing::Fault;
using testing::FaultyFile;
using testing::FileCall;
using testing::ManyEntries;
using testing::MemoryFile;
using testing::SampleCache;
using testing::StoredName;

TEST(Loader, CurrentIndexLoadsHeaderAndTables) {
  const CacheBuilder cache = SampleCache();
  MemoryFile file(cache.Bytes());
  CacheIndex index;
  ASSERT_TRUE(index.Load(file, SystemPageMemory()));
  const auto header = cache.HeaderBytes();
  EXPECT_TRUE(std::equal(header.begin(), header.end(), index.header.bytes.begin()));
  EXPECT_FALSE(index.loadedShortHeader);
  EXPECT_EQ(index.header.capacityBytes(), cache.capacityBytes);
  EXPECT_EQ(index.header.saveCount(), cache.saveCount);
  ExpectTablesOf(cache, index);
}

TEST(Loader, ShortHeaderIndexLoadsTheSameTablesAsCurrentVersion) {
  CacheBuilder cache = SampleCache();
  cache.version = IndexVersionShort;
  cache.shortHeader = true;
  const auto bytes = cache.Bytes();
  MemoryFile file(bytes);
  CacheIndex index;
  ASSERT_TRUE(index.Load(file, SystemPageMemory()));
  EXPECT_EQ(index.header.version(), IndexVersionCurrent);
  EXPECT_TRUE(index.loadedShortHeader);
  ExpectTablesOf(cache, index);
  // Header bytes 64-131 are the first 68 bytes of the tables, as read.
  EXPECT_TRUE(std::equal(index.header.bytes.begin() + 64, index.header.bytes.end(), bytes.begin() + 64));
}

// A header of another version is no index: the load says so in its own words, so that no caller takes the
// header's counts for rows it holds, and keeps the header for those that show it.
TEST(Loader, UnknownVersionIsNoIndexAndKeepsItsHeaderAloneWhateverItsCounts) {
  CacheBuilder cache = SampleCache();
  cache.version = 0x10018;
  cache.entryCountOverride = 0xFFFFFFFF;
  MemoryFile file(cache.Bytes());
  CacheIndex index;
  LoadProblem problem;
  EXPECT_FALSE(index.Load(file, problem, SystemPageMemory()));
  EXPECT_EQ(problem.kind, LoadProblem::Kind::UnknownVersion);
  EXPECT_TRUE(LoadedOrHeaderAlone(false, problem));
  EXPECT_EQ(index.header.version(), 0x10018u);
  EXPECT_EQ(index.header.entryCount(), 0xFFFFFFFFu);
  EXPECT_TRUE(index.entries.empty() && index.names.empty() && index.extents.empty());
  EXPECT_EQ(file.calls, (std::vector<FileCall>{{FileCall::Read, 512, 512}}));
}

TEST(Loader, EmptyIndexReadsOnlyTheHeader) {
  CacheBuilder cache;
  MemoryFile file(cache.Bytes());
  CacheIndex index;
  ASSERT_TRUE(index.Load(file, SystemPageMemory()));
  EXPECT_TRUE(index.leadWords.empty() && index.entries.empty() && index.extents.empty() && index.names.empty() &&
              index.trailWords.empty());
  EXPECT_EQ(file.calls.size(), 1u);
}

TEST(Loader, NamesKeepExactlyTheirStoredUnits) {
  CacheBuilder cache;
  const std::vector<std::u16string> names = {u"", StoredName(u"plain"), u"no terminator",
                                             std::u16string(u"two\0parts\0", 10), std::u16string(MaxNameUnits, u'x')};
  for (const auto& name : names) cache.entries.push_back({.name = name});
  MemoryFile file(cache.Bytes());
  CacheIndex index;
  ASSERT_TRUE(index.Load(file, SystemPageMemory()));
  ExpectTablesOf(cache, index);
}

// Every byte of a header comes from the file: a file that ends inside it does not load, whatever the bytes
// it holds say (the zeros a fresh buffer holds past its end would otherwise stand in for the counts).
TEST(Loader, FileShorterThanItsHeaderDoesNotLoad) {
  CacheBuilder shortHeader;
  shortHeader.version = IndexVersionShort;
  shortHeader.shortHeader = true;
  CacheBuilder unknown;
  unknown.version = 0x20000;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t headerBytes;
  };
  for (const Case& c : {Case{"current", CacheBuilder().Bytes(), 132}, Case{"short", shortHeader.Bytes(), 64},
                        Case{"unknown version", unknown.Bytes(), 132}}) {
    for (std::size_t size : {std::size_t{1}, std::size_t{17}, std::size_t{20}, c.headerBytes - 1, c.headerBytes}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(size) + " bytes");
      MemoryFile file(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(size)));
      CacheIndex index;
      LoadProblem problem;
      const bool whole = size == c.headerBytes;
      EXPECT_EQ(LoadedOrHeaderAlone(index.Load(file, problem, SystemPageMemory()), problem), whole);
      if (!whole) {
        EXPECT_EQ(problem.kind, LoadProblem::Kind::EndOfFile);
        EXPECT_EQ(problem.fileEnd, size);
        // Without its whole version field, a file is not known to have the short header.
        EXPECT_EQ(problem.indexEnd, size < 4 ? 132 : c.headerBytes);
      }
    }
  }
}

// The loader asks for whole sectors, and a file that ends inside the last sector asked for still completes
// the request; but only the padding after the index may be missing. A file cut anywhere in the index
// itself fails, however few bytes it lacks, and says where it ended.
TEST(Loader, IndexCutAnywhereFailsAndOnlyItsPaddingMayBeMissing) {
  CacheBuilder cache = ManyEntries(30'000);
  const std::size_t indexBytes = cache.Bytes().size();
  cache.padToSector = true;
  const auto bytes = cache.Bytes();
  ASSERT_GT(bytes.size(), 2u * TransferBufferBytes);
  ASSERT_GT(bytes.size(), indexBytes);
  for (std::size_t size : {bytes.size(), indexBytes + 1, indexBytes, indexBytes - 1, indexBytes - 2,
                           indexBytes / 512 * 512, indexBytes - 4000, bytes.size() / 2}) {
    SCOPED_TRACE("file of " + std::to_string(size) + " bytes");
    MemoryFile file(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
    CacheIndex index;
    LoadProblem problem;
    const bool whole = size >= indexBytes;
    ASSERT_EQ(index.Load(file, problem, SystemPageMemory()), whole);
    if (whole) {
      ExpectTablesOf(cache, index);
    } else {
      EXPECT_EQ(problem.kind, LoadProblem::Kind::EndOfFile);
      EXPECT_EQ(problem.fileEnd, size);
      EXPECT_GT(problem.indexEnd, size);
    }
  }
}

// The same at every byte of an index's last two sectors, with a short header too, whose tables begin 68
// bytes before the bytes it read as its header end.
TEST(Loader, IndexCutAtEveryByteOfItsLastSectorsFails) {
  for (const bool shortHeader : {false, true}) {
    CacheBuilder cache = ManyEntries(40);
    cache.shortHeader = shortHeader;
    if (shortHeader) cache.version = IndexVersionShort;
    const auto bytes = cache.Bytes();
    const std::size_t lastSector = (bytes.size() - 1) / 512 * 512;
    ASSERT_GE(lastSector, 1024u);
    for (std::size_t size = lastSector - 512; size <= bytes.size(); ++size) {
      MemoryFile file(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
      CacheIndex index;
      ASSERT_EQ(index.Load(file, SystemPageMemory()), size == bytes.size())
          << "short header " << shortHeader << ", size " << size;
    }
  }
}

struct HostileCounts {
  const char* name;
  friend void PrintTo(const HostileCounts& c, std::ostream* os) { *os << c.name; }
  std::uint32_t entries;
  std::uint32_t extents;
};

class HostileCountsTest : public ::testing::TestWithParam<std::tuple<HostileCounts, bool>> {};

TEST_P(HostileCountsTest, FailFastInLittleMemory) {
  const auto& [counts, reportsSize] = GetParam();
  CacheBuilder cache = ManyEntries(3);
  cache.entryCountOverride = counts.entries;
  cache.extentCountOverride = counts.extents;
  MemoryFile file(cache.Bytes());
  file.reportsSize = reportsSize;
  CountingPages pages;
  CacheIndex index;
  EXPECT_FALSE(index.Load(file, pages));
  const std::size_t held = index.leadWords.capacity() * 4 + index.entries.capacity() * 24 +
                           index.extents.capacity() * 8 + index.trailWords.capacity() * 4;
  EXPECT_LT(held, 2u * TransferBufferBytes);  // about a buffer, before the read fails
  EXPECT_EQ(pages.obtained, pages.givenBack);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, HostileCountsTest,
    ::testing::Combine(::testing::Values(HostileCounts{"FourBillionEntries", 0xFFFFFFFF, 0},
                                         HostileCounts{"FourBillionExtents", 3, 0xFFFFFFFF},
                                         // 4 x 2^30 wraps to 0 in 32 bits: the count must still be honoured.
                                         HostileCounts{"EntriesWhoseBytesWrap", 0x40000000, 0}),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "SizeKnown" : "SizeUnknown");
    });

// A file long enough to feed a table for a while before it ends: the table grows with what arrives, a few
// percent ahead of it at most, instead of doubling.
TEST(Loader, TableGrowsCloseToWhatTheFileDelivers) {
  CacheBuilder cache = ManyEntries(3);
  cache.entryCountOverride = 0xFFFFFFFF;
  cache.trailingData.assign(std::size_t{48} << 20, 0x5A);
  for (const bool reportsSize : {true, false}) {
    MemoryFile file(cache.Bytes());
    file.reportsSize = reportsSize;
    CacheIndex index;
    EXPECT_FALSE(index.Load(file, SystemPageMemory()));
    const double delivered = static_cast<double>(file.bytes.size());
    EXPECT_LE(static_cast<double>(index.leadWords.capacity() * 4), 1.05 * delivered + 16 * TransferBufferBytes);
    // What was delivered whole is kept.
    EXPECT_GE(index.leadWords.size() * 4, file.bytes.size() - 16 * TransferBufferBytes);
  }
}

TEST(Loader, FailsAndGivesTheBufferBackOnEveryPath) {
  const auto bytes = SampleCache().Bytes();
  CountingPages pages;
  {
    MemoryFile empty;
    CacheIndex index;
    EXPECT_FALSE(index.Load(empty, pages));
  }
  {
    MemoryFile file(bytes);
    CacheIndex index;
    EXPECT_TRUE(index.Load(file, pages));
  }
  EXPECT_EQ(pages.obtained, 2);
  EXPECT_EQ(pages.givenBack, 2);
  pages.refuse = true;
  MemoryFile file(bytes);
  CacheIndex index;
  EXPECT_FALSE(index.Load(file, pages));
  EXPECT_TRUE(file.calls.empty());
}

TEST(Loader, FailedSystemReadFailsTheLoad) {
  const auto bytes = ManyEntries(30'000).Bytes();
  // A load only reads: its calls are its reads.
  for (std::size_t failing : {0, 1, 2}) {
    FaultyFile file(bytes);
    file.Schedule(failing, {Fault::Fail});
    CacheIndex index;
    LoadProblem problem;
    EXPECT_FALSE(index.Load(file, problem, SystemPageMemory())) << "read " << failing;
    EXPECT_EQ(problem.kind, LoadProblem::Kind::ReadFailed);
  }
}

}  // namespace
}  // namespace zentrel
