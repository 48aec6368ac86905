#include <gtest/gtest.h>

#include "index/cache_index.h"
#include "index/format.h"
#include "tests/support/cache_builder.h"
#include "tests/support/faulty_file.h"
#include "tests/support/index_matchers.h"

namespace zentrel {
namespace {

using testing::CacheBuilder;
using testing::CountingPages;
using testing::ExpectTablesOf;
using testing::Fault;
using testing::FaultyFile;
using testing::FileCall;
using testing::FlagsOnDisk;
using testing::SampleCache;

// An index of a little over two buffers whose second buffer boundary falls among the names, which have
// every length from 1 to 40 units. Long tables are read and written in a few large transfers; the names
// are read a sector at a time, so they are kept to some 2,000 (a sweep repeats the load at every call).
CacheBuilder NamesAcrossBuffersCache() {
  CacheBuilder cache;
  cache.indexAreaBytes = 64 << 20;
  for (std::uint32_t n = 0; n < 2'000; ++n) {
    const std::u16string name(n % 40, static_cast<char16_t>(u'a' + n % 26));
    cache.entries.push_back({n, n * 7ull, {n, ~n}, 4096 + n, 20'000 + n, name + u'\0', n ^ 0x5A5A5A5A});
  }
  for (std::uint32_t n = 0; n < 119'000; ++n) cache.extents.push_back({200'000 + 2 * n, 1 + n % 3});
  return cache;
}

const std::vector<std::uint8_t>& NamesAcrossBuffersBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    auto made = NamesAcrossBuffersCache().Bytes();
    EXPECT_GT(made.size(), 2u * TransferBufferBytes);
    return made;
  }();
  return bytes;
}

CacheIndex Loaded(const std::vector<std::uint8_t>& bytes) {
  CacheIndex index;
  FaultyFile file(bytes);
  EXPECT_TRUE(index.Load(file, SystemPageMemory()));
  return index;
}

std::size_t FirstCallOfKind(const std::vector<FileCall>& calls, FileCall::Kind kind) {
  const auto found = std::find_if(calls.begin(), calls.end(), [&](const FileCall& c) { return c.kind == kind; });
  return static_cast<std::size_t>(found - calls.begin());
}

// The read-back of a save must return the whole first sector before the save rewrites it: from anything
// less, the rewrite would carry stale buffer bytes (the last buffer load's, in an index this long) in
// place of the 380 bytes that follow the header.
TEST(SaveFaults, ReadBackEndingInsideTheFirstSectorFailsTheSave) {
  FaultyFile clean;
  ASSERT_TRUE(Loaded(NamesAcrossBuffersBytes()).Save(clean, SystemPageMemory()));
  const std::size_t readBack = FirstCallOfKind(clean.calls, FileCall::Read);

  for (const std::vector<Fault>& faults :
       {std::vector<Fault>{{Fault::MoveNothing}}, std::vector<Fault>{{Fault::MoveShort, 100}, {Fault::MoveNothing}}}) {
    FaultyFile output;
    for (std::size_t i = 0; i < faults.size(); ++i) output.Schedule(readBack + i, faults[i]);
    EXPECT_FALSE(Loaded(NamesAcrossBuffersBytes()).Save(output, SystemPageMemory())) << faults[0].Describe();
    EXPECT_EQ(FlagsOnDisk(output.bytes) & FlagSaveInProgress, FlagSaveInProgress);
  }
}

// A fault point of a load or a save: the transfer buffer's allocation, or one numbered call on the file
// with the faults it meets there and on the calls after it.
struct FaultPoint {
  bool refuseBuffer = false;
  std::size_t call = 0;
  std::vector<Fault> faults;

  std::string Describe() const {
    if (refuseBuffer) return "the buffer is refused";
    std::string text = "call " + std::to_string(call);
    for (const Fault& fault : faults) text += (&fault == &faults[0] ? " " : ", then ") + fault.Describe();
    return text;
  }
  void ScheduleOn(FaultyFile& file) const {
    for (std::size_t i = 0; i < faults.size(); ++i) file.Schedule(call + i, faults[i]);
  }
};

// Every fault point of an operation whose clean run made `calls`: the allocation, then each call meeting
// each of `faults` alone, and each write cut short and then failing, as on a disk that fills up.
std::vector<FaultPoint> FaultPoints(const std::vector<FileCall>& calls, const std::vector<Fault>& faults) {
  std::vector<FaultPoint> points = {{.refuseBuffer = true}};
  for (std::size_t call = 0; call < calls.size(); ++call) {
    for (const Fault& fault : faults) {
      const bool movesBytes = calls[call].kind == FileCall::Read || calls[call].kind == FileCall::Write;
      if (!movesBytes && fault.kind != Fault::Fail) continue;  // nothing to shorten
      points.push_back({.call = call, .faults = {fault}});
    }
    if (calls[call].kind == FileCall::Write) {
      points.push_back({.call = call, .faults = {{Fault::MoveShort, 100}, {Fault::Fail}}});
    }
  }
  return points;
}

// A fault the operation must absorb: a transfer cut short is continued, and one that moved nothing in
// the clean run (the end of a read-back) cannot be cut. Any other fault must fail it.
bool IsHarmless(const FaultPoint& point, const std::vector<FileCall>& clean) {
  if (point.refuseBuffer) return false;
  for (std::size_t i = 0; i < point.faults.size(); ++i) {
    const Fault& fault = point.faults[i];
    const FileCall& call = clean[point.call + i];
    const bool harmless = fault.kind == Fault::MoveShort || (fault.kind == Fault::MoveNothing && call.moved == 0);
    if (!harmless) return false;
  }
  return true;
}

struct Subject {
  const char* name;
  friend void PrintTo(const Subject& s, std::ostream* os) { *os << s.name; }
  CacheBuilder (*cache)();
};

const Subject Subjects[] = {{"OneSector", SampleCache}, {"MultiBuffer", NamesAcrossBuffersCache}};

class LoadFaultTest : public ::testing::TestWithParam<Subject> {};

// A read may stop short of what was asked anywhere, by any byte count. Continued, it must give the exact
// index; where the rounding to whole sectors leaves bytes undelivered inside the index, the load must
// fail rather than take the buffer's other bytes for them.
TEST_P(LoadFaultTest, EveryFaultFailsTheLoadOrLeavesItUnchanged) {
  const CacheBuilder cache = GetParam().cache();
  const auto bytes = cache.Bytes();
  FaultyFile clean(bytes);
  ASSERT_TRUE(CacheIndex().Load(clean, SystemPageMemory()));

  const std::vector<Fault> faults = {
      {Fault::Fail},           {Fault::MoveNothing},    {Fault::MoveShort, 1},    {Fault::MoveShort, 100},
      {Fault::MoveShort, 512}, {Fault::MoveShort, 700}, {Fault::MoveShort, 4096}, {Fault::MoveShort, 4097}};
  for (const FaultPoint& point : FaultPoints(clean.calls, faults)) {
    SCOPED_TRACE(point.Describe());
    FaultyFile file(bytes);
    point.ScheduleOn(file);
    CountingPages pages;
    pages.refuse = point.refuseBuffer;
    CacheIndex index;
    const bool loaded = index.Load(file, pages);
    EXPECT_EQ(pages.givenBack, pages.obtained);
    // A cut by whole sectors is continued with no byte lost.
    const bool wholeSectors = std::all_of(point.faults.begin(), point.faults.end(), [](const Fault& fault) {
      return fault.kind == Fault::MoveShort && fault.limit % 512 == 0;
    });
    if (IsHarmless(point, clean.calls) && wholeSectors) {
      EXPECT_TRUE(loaded);
    }
    if (!IsHarmless(point, clean.calls)) {
      EXPECT_FALSE(loaded);
    }
    if (loaded) {
      const auto header = cache.HeaderBytes();
      EXPECT_TRUE(std::equal(header.begin(), header.end(), index.header.bytes.begin()));
      ExpectTablesOf(cache, index);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(LoadFaults, LoadFaultTest, ::testing::ValuesIn(Subjects),
                         [](const auto& info) { return info.param.name; });

class SaveFaultTest : public ::testing::TestWithParam<Subject> {};

TEST_P(SaveFaultTest, EveryFaultFailsTheSaveOrWritesTheSameFile) {
  const auto bytes = GetParam().cache().Bytes();
  FaultyFile clean;
  ASSERT_TRUE(Loaded(bytes).Save(clean, SystemPageMemory()));
  ASSERT_EQ(FlagsOnDisk(clean.bytes) & FlagSaveInProgress, 0u);

  const std::vector<Fault> faults = {
      {Fault::Fail}, {Fault::MoveNothing}, {Fault::MoveShort, 1}, {Fault::MoveShort, 513}};
  for (const FaultPoint& point : FaultPoints(clean.calls, faults)) {
    SCOPED_TRACE(point.Describe());
    FaultyFile output;
    point.ScheduleOn(output);
    CountingPages pages;
    pages.refuse = point.refuseBuffer;
    const bool harmless = IsHarmless(point, clean.calls);
    EXPECT_EQ(Loaded(bytes).Save(output, pages), harmless);
    EXPECT_EQ(pages.givenBack, pages.obtained);
    if (harmless) {
      EXPECT_EQ(output.bytes, clean.bytes);
    }
    // Only a file that holds the finished save's every byte has the flag clear: a commit write cut short
    // past the flag leaves such a file, since the rest of its sector was already on disk.
    if (output.bytes.size() >= 40 && (FlagsOnDisk(output.bytes) & FlagSaveInProgress) == 0) {
      EXPECT_EQ(output.bytes, clean.bytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SaveFaults, SaveFaultTest, ::testing::ValuesIn(Subjects),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zentrel
