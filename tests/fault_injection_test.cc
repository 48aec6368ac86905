#include <gtest/gtest.h>

#include "index/cache_index.h"
#include "index/transfer_buffer.h"
#include "tests/support/cache_builder.h"
#include "tests/support/faulty_file.h"

namespace zentrel {
namespace {

using testing::CacheBuilder;
using testing::CountingPages;
using testing::Fault;
using testing::FaultyFile;
using testing::FileCall;
using testing::SampleCache;

std::uint32_t FlagsOnDisk(const std::vector<std::uint8_t>& bytes) {
  return bytes[36] | bytes[37] << 8 | bytes[38] << 16 | static_cast<std::uint32_t>(bytes[39]) << 24;
}

// An index of more than three buffers, with names of every length from 1 to 40 units so that tables and
// names straddle buffer boundaries at many different points.
CacheBuilder MultiBufferCache() {
  CacheBuilder cache;
  cache.indexAreaBytes = 64 << 20;
  for (std::uint32_t n = 0; n < 25'000; ++n) {
    const std::u16string name(n % 40, static_cast<char16_t>(u'a' + n % 26));
    cache.entries.push_back({n, n * 7ull, n, ~n, 4096 + n, 20'000 + n, name + u'\0', n ^ 0x5A5A5A5A});
  }
  for (std::uint32_t n = 0; n < 1'000; ++n) cache.extents.push_back({40'000 + 2 * n, 1});
  return cache;
}

// Index bytes that outgrow one transfer buffer by far.
const std::vector<std::uint8_t>& MultiBufferBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    auto made = MultiBufferCache().Bytes();
    EXPECT_GT(made.size(), 3u * TransferBufferBytes);
    return made;
  }();
  return bytes;
}

CacheIndex Loaded(const std::vector<std::uint8_t>& bytes) {
  CacheIndex index;
  FaultyFile file(bytes);
  EXPECT_TRUE(index.Load(file));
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
  ASSERT_TRUE(Loaded(MultiBufferBytes()).Save(clean));
  const std::size_t readBack = FirstCallOfKind(clean.calls, FileCall::Read);

  for (const std::vector<Fault>& faults : {std::vector<Fault>{{Fault::MoveNothing}},
                                           std::vector<Fault>{{Fault::MoveShort, 100}, {Fault::MoveNothing}}}) {
    FaultyFile output;
    for (std::size_t i = 0; i < faults.size(); ++i) output.Schedule(readBack + i, faults[i]);
    EXPECT_FALSE(Loaded(MultiBufferBytes()).Save(output)) << faults[0].Describe();
    EXPECT_EQ(FlagsOnDisk(output.bytes) & FlagSaveInProgress, FlagSaveInProgress);
  }
}

}  // namespace
}  // namespace zentrel
