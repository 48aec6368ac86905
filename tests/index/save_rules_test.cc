#include <gtest/gtest.h>

#include <string>

#include "index/block_counter.h"
#include "index/cache_index.h"

namespace zentrel {
namespace {

struct Extent {
  std::uint32_t firstBlock;
  std::uint32_t blockCount;
  bool operator==(const Extent&) const = default;
};

struct Entry {
  std::uint32_t firstBlock;
  std::uint32_t byteLength;
  bool operator==(const Entry&) const = default;
};

// Builds an index whose rows carry their original position in every per-entry table, so that a test can
// tell which rows survived and that their four parts stayed together.
CacheIndex MakeIndex(std::uint32_t blockSize, std::uint32_t indexAreaBytes, const std::vector<Entry>& entries,
                     const std::vector<Extent>& extents) {
  CacheIndex index;
  index.header.setVersion(IndexVersionCurrent);
  index.header.setBlockSize(blockSize);
  index.header.setIndexAreaBytes(indexAreaBytes);
  index.header.setCapacityBytes(16ull << 20);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto tag = static_cast<std::uint32_t>(i);
    index.leadWords.push_back(100 + tag);
    index.entries.push_back({{}, {0xAA00 + tag, 0xBB00 + tag}, entries[i].byteLength, entries[i].firstBlock});
    index.names.Append(std::u16string(4, static_cast<char16_t>(u'a' + i)) + u'\0');  // five units
    index.trailWords.push_back(200 + tag);
  }
  for (const auto& extent : extents) index.extents.push_back({extent.firstBlock, extent.blockCount});
  return index;
}

struct Survivor {
  std::size_t originalRow;
  Entry entry;
  bool trimmedWordsCleared;
};

struct AreaCase {
  const char* name;
  friend void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }
  std::uint32_t blockSize;
  std::uint32_t indexAreaBytes;
  std::vector<Entry> entries;
  std::vector<Extent> extents;
  std::uint32_t areaAfter;
  std::vector<Survivor> survivors;
  std::vector<Extent> extentsAfter;
};

class IndexAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(IndexAreaTest, GrowsAndTrims) {
  const auto& c = GetParam();
  CacheIndex index = MakeIndex(c.blockSize, c.indexAreaBytes, c.entries, c.extents);
  ASSERT_TRUE(index.EnsureIndexArea());
  EXPECT_EQ(index.header.indexAreaBytes(), c.areaAfter);
  ASSERT_TRUE(index.HasConsistentTables());
  ASSERT_EQ(index.entries.size(), c.survivors.size());
  for (std::size_t i = 0; i < c.survivors.size(); ++i) {
    const auto& want = c.survivors[i];
    const auto tag = static_cast<std::uint32_t>(want.originalRow);
    const auto& got = index.entries[i];
    EXPECT_EQ((Entry{got.firstBlock, got.byteLength}), want.entry) << "row " << i;
    EXPECT_EQ(index.leadWords[i], 100 + tag);
    EXPECT_EQ(index.trailWords[i], 200 + tag);
    EXPECT_EQ(index.names[i][0], static_cast<char16_t>(u'a' + tag));
    const std::array<std::uint32_t, 2> words = want.trimmedWordsCleared
                                                   ? std::array<std::uint32_t, 2>{0, 0}
                                                   : std::array<std::uint32_t, 2>{0xAA00 + tag, 0xBB00 + tag};
    EXPECT_EQ(got.trimmedWords, words) << "row " << i;
  }
  std::vector<Extent> extents;
  for (const auto& x : index.extents) extents.push_back({x.firstBlock, x.blockCount});
  EXPECT_EQ(extents, c.extentsAfter);
}

// Every call a trim makes, in order, as text.
class TrimLog : public TrimObserver {
 public:
  std::vector<std::string> calls;
  void EntryRemoved(std::size_t row, const EntryRecord& e) override { Log("entry removed", row, e, e); }
  void EntryShortened(std::size_t row, const EntryRecord& b, const EntryRecord& a) override {
    Log("entry shortened", row, b, a);
  }
  void ExtentRemoved(std::size_t row, const BlockExtent& e) override {
    calls.push_back("extent removed " + std::to_string(row) + " " + std::to_string(e.firstBlock));
  }
  void ExtentShortened(std::size_t row, const BlockExtent& b, const BlockExtent& a) override {
    calls.push_back("extent shortened " + std::to_string(row) + " " + std::to_string(b.firstBlock) + " " +
                    std::to_string(a.firstBlock) + "+" + std::to_string(a.blockCount));
  }

 private:
  void Log(const char* what, std::size_t row, const EntryRecord& b, const EntryRecord& a) {
    calls.push_back(std::string(what) + " " + std::to_string(row) + " " + std::to_string(b.firstBlock) + " " +
                    std::to_string(a.firstBlock) + "+" + std::to_string(a.byteLength) + " " +
                    std::to_string(a.trimmedWords[0]));
  }
};

// The trial of a save tells what PrepareSave does to a copy: the same answer, problem, header and trim.
void ExpectTrialIsThePreparedSave(const CacheIndex& index) {
  CacheIndex prepared = index.Clone();
  TrimLog preparedLog;
  SaveProblem preparedProblem;
  const bool saves = prepared.PrepareSave(preparedProblem, &preparedLog);
  TrimLog trialLog;
  SaveProblem trialProblem;
  IndexHeader after;
  EXPECT_EQ(index.TrySave(trialProblem, &trialLog, after), saves);
  EXPECT_EQ(trialProblem.kind, preparedProblem.kind);
  if (saves) {
    EXPECT_EQ(after.bytes, prepared.header.bytes);
  }
  // A refusal on the usage figure comes after the trim, which both have told of.
  EXPECT_EQ(trialLog.calls, preparedLog.calls);
}

TEST_P(IndexAreaTest, TrialSaveIsThePreparedSave) {
  const auto& c = GetParam();
  ExpectTrialIsThePreparedSave(MakeIndex(c.blockSize, c.indexAreaBytes, c.entries, c.extents));
}

TEST(IndexArea, TrialSaveRefusesAsThePreparedSave) {
  CacheIndex zeroBlockSize = MakeIndex(0, 2048, {{1, 1}}, {});
  CacheIndex areaBeyond32Bits = MakeIndex(0x40000000, 0, {{0xFFFFFF00, 1}}, {});
  CacheIndex usageBeyond32Bits = MakeIndex(4096, 0, {{0xFFFFFF00, 0xFFFFFFFF}}, {{1, 1}});
  usageBeyond32Bits.header.setCapacityBytes(1);
  CacheIndex inconsistent = MakeIndex(4096, 0, {{1, 1}}, {});
  inconsistent.trailWords.push_back(0);
  for (const CacheIndex* index : {&zeroBlockSize, &areaBeyond32Bits, &usageBeyond32Bits, &inconsistent}) {
    ExpectTrialIsThePreparedSave(*index);
  }
  CacheIndex zeroCapacity = MakeIndex(4096, 0, {{1, 1}}, {});
  zeroCapacity.header.setCapacityBytes(0);
  ExpectTrialIsThePreparedSave(zeroCapacity);
}

// With blockSize 4096 and one name each, three entries estimate to 4096 bytes: an area below that grows
// to 413,696 bytes (4096 + 100 blocks), whose first block after it is B = 101.
INSTANTIATE_TEST_SUITE_P(
    IndexArea, IndexAreaTest,
    ::testing::Values(AreaCase{"WorkedExample",
                               4096,
                               2048,
                               {{1, 10000}, {100, 16384}, {200, 4096}},
                               {{5, 3}, {99, 5}},
                               413696,
                               {{1, {101, 12288}, true}, {2, {200, 4096}, false}},
                               {{101, 3}}},
                      AreaCase{"EndingAtTheBoundaryIsRemovedOneBlockPastIsShortened",
                               4096,
                               2048,
                               {{97, 16384}, {98, 16384}, {101, 1}},
                               {{96, 5}, {97, 5}},
                               413696,
                               {{1, {101, 4096}, true}, {2, {101, 1}, false}},
                               {{101, 1}}},
                      AreaCase{"ZeroLengthEntriesBelowTheBoundaryAreRemoved",
                               4096,
                               2048,
                               {{0, 0}, {100, 0}, {101, 0}},
                               {{100, 0}, {101, 0}},
                               413696,
                               {{2, {101, 0}, false}},
                               {{101, 0}}},
                      AreaCase{"ConsecutiveRowsInsideAreAllRemoved",
                               4096,
                               2048,
                               {{1, 4096}, {2, 4096}, {3, 4096}, {500, 1}},
                               {{1, 1}, {2, 1}, {3, 1}, {500, 1}},
                               413696,
                               {{3, {500, 1}, false}},
                               {{500, 1}}},
                      AreaCase{"RowsPastTheAreaBeforeTheFirstOneInsideStay",
                               4096,
                               2048,
                               {{500, 1}, {600, 1}, {2, 4096}, {700, 1}},
                               {{500, 1}, {3, 1}, {600, 1}},
                               413696,
                               {{0, {500, 1}, false}, {1, {600, 1}, false}, {3, {700, 1}, false}},
                               {{500, 1}, {600, 1}}},
                      AreaCase{"AreaLargeEnoughIsLeftAsItIs",
                               4096,
                               8192,
                               {{1, 10000}},
                               {{1, 1}},
                               8192,
                               {{0, {1, 10000}, false}},
                               {{1, 1}}},
                      // Figures that wrap around in 32 bits: a 4 GiB - 1 entry is a million blocks, not none, and an
                      // extent reaching past block 2^32 still ends past the boundary.
                      AreaCase{"EntryNear4GiBStraddlesRatherThanVanishing",
                               4096,
                               2048,
                               {{1, 0xFFFFFFFF}},
                               {{50, 0xFFFFFFF0}},
                               413696,
                               {{0, {101, (1048576u + 1 - 101) * 4096}, true}},
                               {{101, 0xFFFFFFF0u + 50 - 101}}}),
    [](const auto& info) { return info.param.name; });

TEST(IndexArea, EstimateCountsEveryNameOneUnitLonger) {
  CacheIndex index = MakeIndex(4096, 2048, {{1, 10000}, {100, 16384}, {200, 4096}}, {{5, 3}, {99, 5}});
  index.header.setBlockSize(1);
  EXPECT_EQ(index.EstimateIndexSize(), 286u);
  index.header.setBlockSize(4096);
  EXPECT_EQ(index.EstimateIndexSize(), 4096u);

  CacheIndex names = MakeIndex(1, 0, {}, {});
  EXPECT_EQ(names.EstimateIndexSize(), 132u);
  names.leadWords = {0, 0};
  names.trailWords = {0, 0};
  names.entries.resize(2);
  names.names.Append(u"");                                 // 2 + 2 x 1
  names.names.Append(std::u16string(MaxNameUnits, u'x'));  // 2 + 2 x 65,536, no 16-bit wrap
  EXPECT_EQ(names.EstimateIndexSize(), 132u + 8 + 48 + 8 + 4 + 2 + 2 * 65536ull);
}

TEST(IndexArea, GrowthThatCannotBeStoredChangesNothing) {
  CacheIndex index = MakeIndex(0x80000000, 0, {{1, 1}}, {{1, 1}});
  EXPECT_FALSE(index.EnsureIndexArea());
  EXPECT_EQ(index.header.indexAreaBytes(), 0u);
  EXPECT_EQ(index.entries.size(), 1u);
  EXPECT_EQ(index.extents.size(), 1u);
}

struct UsageCase {
  const char* name;
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
  std::uint32_t blockSize;
  std::uint64_t capacityBytes;
  std::vector<Entry> entries;
  std::optional<std::uint32_t> percent;
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, CountsWholeBlocksOfEntries) {
  const auto& c = GetParam();
  CacheIndex index = MakeIndex(c.blockSize, 1 << 30, c.entries, {{1000, 1000}});
  index.header.setCapacityBytes(c.capacityBytes);
  EXPECT_EQ(index.ComputeUsagePercent(), c.percent);
}

INSTANTIATE_TEST_SUITE_P(
    IndexArea, UsageTest,
    ::testing::Values(UsageCase{"NoEntries", 4096, 1 << 20, {}, 0},
                      UsageCase{"PartialBlocksCountWhole", 4096, 409600, {{1, 1}, {2, 4097}}, 3},
                      UsageCase{"OverHundredPercent", 4096, 4096, {{1, 8192}}, 200},
                      // 32-bit block arithmetic would count this entry as no blocks at all.
                      UsageCase{"LengthNear4GiB", 4096, 1ull << 32, {{1, 0xFFFFFFFF}}, 100},
                      // ... and wrap the sum of these two to half of it.
                      UsageCase{"UsedBlocksBeyond32Bits", 1, 1ull << 33, {{1, 0xFFFFFFFF}, {2, 0xFFFFFFFF}}, 99},
                      UsageCase{"PercentTooLargeForItsField", 4096, 1, {{1, 0xFFFFFFFF}}, std::nullopt},
                      UsageCase{"ZeroCapacity", 4096, 0, {{1, 1}}, std::nullopt},
                      UsageCase{"ZeroBlockSize", 0, 1 << 20, {{1, 1}}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The passes over every entry count blocks by a reciprocal: it must give the division's answer at the ends
// of the 32-bit range and around every multiple of the block size.
TEST(IndexArea, BlockCounterIsTheDivision) {
  for (const std::uint32_t blockSize :
       {1u, 2u, 3u, 7u, 512u, 4095u, 4096u, 65537u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    const BlockCounter counter(blockSize);
    std::vector<std::uint64_t> lengths = {0, 1, 2, 0xFFFFFFFE, 0xFFFFFFFF};
    for (const std::uint64_t multiple :
         {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{1000}, std::uint64_t{0xFFFFFFFF} / blockSize}) {
      for (const int step : {-1, 0, 1}) lengths.push_back(multiple * blockSize + static_cast<std::uint64_t>(step));
    }
    for (const std::uint64_t length : lengths) {
      if (length > 0xFFFFFFFF) continue;
      const auto bytes = static_cast<std::uint32_t>(length);
      EXPECT_EQ(counter.BlocksFor(bytes), BlocksFor(bytes, blockSize)) << bytes << " / " << blockSize;
    }
  }
}

TEST(IndexArea, ZeroBlockSizeIsRefusedWithoutDividing) {
  CacheIndex index = MakeIndex(0, 0, {{1, 1}}, {{1, 1}});
  EXPECT_FALSE(index.HasUsableGeometry());
  EXPECT_FALSE(index.EnsureIndexArea());
  index.ReserveIndexArea(1 << 20);
  EXPECT_EQ(index.entries.size(), 1u);
}

}  // namespace
}  // namespace zentrel
