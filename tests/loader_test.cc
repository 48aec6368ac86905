/*
 * Checks how CacheIndex::Load turns the bytes of a file into a header and tables, and what it
 * holds or gives back when the file is short, of an unknown version, or claims more rows than it
 * has. A CacheBuilder describes the index, its Bytes() become a MemoryFile, and after the load
 * ExpectTablesOf compares the result with that same builder. Versions, count overrides and
 * trailing data must therefore be set before Bytes() is called. MemoryFile also records the calls
 * made on it and can hide its size or fail a chosen read, while CountingPages tallies the transfer
 * buffers taken and returned.
 */
#include <gtest/gtest.h>

#include "index/cache_index.h"
#include "index/transfer_buffer.h"
#include "tests/support/cache_builder.h"
#include "tests/support/index_matchers.h"
#include "tests/support/memory_file.h"

namespace zentrel {
namespace {

using testing::CacheBuilder;
using testing::CountingPages;
using testing::ExpectTablesOf;
using testing::FileCall;
using testing::MemoryFile;
using testing::SampleCache;
using testing::StoredName;

TEST(Loader, CurrentIndexLoadsHeaderAndTables) {
  const CacheBuilder cache = SampleCache();
  MemoryFile file(cache.Bytes());
  CacheIndex index;
  ASSERT_TRUE(index.Load(file));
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
  ASSERT_TRUE(index.Load(file));
  // The file stores the short version, yet the loaded header reports the current one;
  // loadedShortHeader is what still tells the two apart.
  EXPECT_EQ(index.header.version(), IndexVersionCurrent);
  EXPECT_TRUE(index.loadedShortHeader);
  ExpectTablesOf(cache, index);
  // Header bytes 64-131 are the first 68 bytes of the tables, as read.
  EXPECT_TRUE(std::equal(index.header.bytes.begin() + 64, index.header.bytes.end(), bytes.begin() + 64));
}

TEST(Loader, UnknownVersionLoadsItsHeaderAloneWhateverItsCounts) {
  CacheBuilder cache = SampleCache();
  cache.version = 0x10018;
  // In a version the loader knows, this count makes the load fail; here it must not be acted on,
  // so the load succeeds after a single read.
  cache.entryCountOverride = 0xFFFFFFFF;
  MemoryFile file(cache.Bytes());
  CacheIndex index;
  ASSERT_TRUE(index.Load(file));
  EXPECT_EQ(index.header.version(), 0x10018u);
  EXPECT_EQ(index.header.entryCount(), 0xFFFFFFFFu);
  EXPECT_TRUE(index.entries.empty() && index.names.empty() && index.extents.empty());
  EXPECT_EQ(file.calls, (std::vector<FileCall>{{FileCall::Read, 512, 512}}));
}

TEST(Loader, EmptyIndexReadsOnlyTheHeader) {
  CacheBuilder cache;
  MemoryFile file(cache.Bytes());
  CacheIndex index;
  ASSERT_TRUE(index.Load(file));
  EXPECT_TRUE(index.leadWords.empty() && index.entries.empty() && index.extents.empty() && index.names.empty() &&
              index.trailWords.empty());
  EXPECT_EQ(file.calls.size(), 1u);
}

TEST(Loader, NamesKeepExactlyTheirStoredUnits) {
  CacheBuilder cache;
  // The explicit length 10 keeps the inner and final zero units (3 + 1 + 5 + 1); built from the
  // pointer alone, the string would stop at the first zero and hold only "two".
  const std::vector<std::u16string> names = {
      u"", StoredName(u"plain"), u"no terminator", std::u16string(u"two\0parts\0", 10),
      std::u16string(NameTable::MaxUnits, u'x')};
  for (const auto& name : names) cache.entries.push_back({.name = name});
  MemoryFile file(cache.Bytes());
  CacheIndex index;
  ASSERT_TRUE(index.Load(file));
  ExpectTablesOf(cache, index);
}

TEST(Loader, FileShorterThanTheHeaderLoadsAHeaderPaddedWithZeros) {
  auto bytes = CacheBuilder().HeaderBytes();
  bytes.resize(20);  // version, capacity, area, block size; the counts read as zero
  MemoryFile file(bytes);
  CacheIndex index;
  ASSERT_TRUE(index.Load(file));
  EXPECT_EQ(index.header.blockSize(), 4096u);
  EXPECT_TRUE(std::all_of(index.header.bytes.begin() + 20, index.header.bytes.end(), [](auto b) { return b == 0; }));
}

// A large index: its tables span several buffer loads.
CacheBuilder ManyEntries(std::size_t count) {
  CacheBuilder cache;
  // The columns derive from the row number, so neighbouring rows differ and a row lost, repeated
  // or shifted where one buffer load meets the next shows up in the comparison.
  for (std::size_t i = 0; i < count; ++i) {
    const auto n = static_cast<std::uint32_t>(i);
    cache.entries.push_back({n, n * 3ull, n, n, n * 5, n + 7, StoredName(u"entry name"), ~n});
  }
  return cache;
}

TEST(Loader, IndexEndingInsideItsLastSectorLoadsAndOneEndingASectorShortFails) {
  const CacheBuilder cache = ManyEntries(30'000);
  const auto bytes = cache.Bytes();
  // Without this the index could fit in a load or two, and the refills between loads would go
  // untested.
  ASSERT_GT(bytes.size(), 2u * TransferBufferBytes);
  {
    MemoryFile whole(bytes);
    CacheIndex index;
    ASSERT_TRUE(index.Load(whole));
    ExpectTablesOf(cache, index);
  }
  // With a size of 1024 the last sector starts at 512: cutting 511 bytes leaves 513 and loads,
  // cutting 512 leaves 512 and fails. Cuts of 512 or more fail for any size, while 1 and 511
  // depend on where the index ends.
  for (std::size_t cut : {std::size_t{1}, std::size_t{511}, std::size_t{512}, std::size_t{4000}, bytes.size() / 2}) {
    MemoryFile truncated(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(cut)));
    CacheIndex index;
    // The last request asks for the rest of trailWords rounded up to a sector; only a file ending inside
    // that sector can still satisfy it.
    const bool withinLastSector = (bytes.size() - cut) > (bytes.size() - 1) / 512 * 512;
    EXPECT_EQ(index.Load(truncated), withinLastSector) << "cut " << cut;
  }
}

struct HostileCounts {
  const char* name;
  // GoogleTest finds this through argument-dependent lookup and prints the case by name instead of
  // dumping its bytes.
  friend void PrintTo(const HostileCounts& c, std::ostream* os) { *os << c.name; }
  std::uint32_t entries;
  std::uint32_t extents;
};

// The bool says whether the file reports its size, so each count is tried both with and without a
// length to hold it against.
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
  // Capacity is counted rather than size, because memory reserved on the word of the header is
  // what must stay small: 0xFFFFFFFF entries of 24 bytes would be about 96 GiB.
  const std::size_t held = index.leadWords.capacity() * 4 + index.entries.capacity() * 24 +
                           index.extents.capacity() * 8 + index.trailWords.capacity() * 4;
  EXPECT_LT(held, 2u * TransferBufferBytes);  // about a buffer, before the read fails
  EXPECT_EQ(pages.obtained, pages.givenBack);
}

// Three counts times two settings give six tests. The extents case keeps the true entry count of
// 3, so that it is the extents that run out of file.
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
  // The claimed count needs about 16 GiB of lead words, so these 48 MiB are all read as lead words
  // and the file ends inside that first table.
  cache.trailingData.assign(std::size_t{48} << 20, 0x5A);
  for (const bool reportsSize : {true, false}) {
    MemoryFile file(cache.Bytes());
    file.reportsSize = reportsSize;
    CacheIndex index;
    EXPECT_FALSE(index.Load(file));
    const double delivered = static_cast<double>(file.bytes.size());
    // For 48 MiB the bound is about 50.4 MiB plus 16 buffers; a vector that doubles could hold
    // nearly twice what arrived.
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
  // One buffer for each of the two loads, the failed one included.
  EXPECT_EQ(pages.obtained, 2);
  EXPECT_EQ(pages.givenBack, 2);
  pages.refuse = true;
  MemoryFile file(bytes);
  CacheIndex index;
  EXPECT_FALSE(index.Load(file, pages));
  // The buffer is obtained before the file is touched, so a refusal leaves the file unread.
  EXPECT_TRUE(file.calls.empty());
}

TEST(Loader, FailedSystemReadFailsTheLoad) {
  const auto bytes = ManyEntries(30'000).Bytes();
  // The index must be long enough to need at least three reads, or the last of these failures
  // would never be reached and the load would succeed.
  for (std::size_t failing : {0, 1, 2}) {
    MemoryFile file(bytes);
    file.failTransfer = failing;
    CacheIndex index;
    EXPECT_FALSE(index.Load(file)) << "read " << failing;
  }
}

}  // namespace
}  // namespace zentrel
