/*
 * Checks the synthetic cache from two sides: its streamed bytes against those the fixture builder
 * composes from the same rows, and its claims about which rows lie inside the grown area against
 * what the real index drops when it grows. Both tests collect the stream in memory through
 * VectorOutput.
 */
#include "tests/support/synthetic_cache.h"

#include <gtest/gtest.h>

#include "index/cache_index.h"
#include "tests/support/memory_file.h"

namespace zentrel {
namespace {

using bench::CacheOutput;
using bench::SyntheticCache;
using bench::SyntheticCacheShape;

class VectorOutput final : public CacheOutput {
 public:
  bool Append(const std::uint8_t* bytes, std::size_t count) override {
    // The parameter hides the member of the same name, hence this->.
    this->bytes.insert(this->bytes.end(), bytes, bytes + count);
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Streamed(const SyntheticCache& cache) {
  VectorOutput output;
  EXPECT_TRUE(cache.Write(output));
  return output.bytes;
}

// The streamed cache must be the very bytes the fixture builder composes from the same rows, across more
// than one encoder buffer.
TEST(SyntheticCache, StreamedBytesAreTheFixtureBuildersBytes) {
  // The name lengths of 0 to 3 reach the empty name and the lone NUL; the last shape covers entry
  // data with zeros between entries.
  const SyntheticCacheShape shapes[] = {
      {},
      {.entries = 1},
      {.entries = 3000, .extents = 500, .insidePercent = 30, .trailingBytes = 5000, .seed = 9},
      {.entries = 40, .minNameUnits = 0, .maxNameUnits = 3, .insidePercent = 100},
      {.entries = 50, .extents = 5, .insidePercent = 20, .trailingBytes = 3000, .entryDataBytes = 400000},
  };
  for (const SyntheticCacheShape& shape : shapes) {
    const SyntheticCache cache(shape);
    const std::vector<std::uint8_t> bytes = Streamed(cache);
    EXPECT_EQ(bytes, cache.Builder().Bytes()) << shape.entries << " entries";
    // With entry data the file also holds padding and the data itself, so this sum would fall
    // short.
    if (shape.entryDataBytes == 0) {
      EXPECT_EQ(bytes.size(), cache.IndexBytes() + shape.trailingBytes);
    }
  }
}

// The rows said to lie inside the grown area are exactly those a save trims away; the others are kept
// whole.
TEST(SyntheticCache, SaveTrimsExactlyTheShareInsideTheGrownArea) {
  const SyntheticCache cache({.entries = 2000, .extents = 300, .insidePercent = 35, .trailingBytes = 700});
  testing::MemoryFile file(Streamed(cache));
  CacheIndex index;
  ASSERT_TRUE(index.Load(file, SystemPageMemory()));
  // Copied before EnsureIndexArea, which changes index.entries in place.
  const std::vector<EntryRecord> loaded(index.entries.begin(), index.entries.end());
  ASSERT_TRUE(index.EnsureIndexArea());
  EXPECT_EQ(index.header.indexAreaBytes(), std::uint64_t{cache.GrownAreaEnd()} * SyntheticCache::BlockSize);
  // 35 percent of 2000 entries is 700 trimmed and 1300 left; of 300 extents, 105 and 195.
  EXPECT_EQ(index.entries.size(), 1300u);
  EXPECT_EQ(index.extents.size(), 195u);
  std::size_t kept = 0;
  for (std::uint32_t row = 0; row < loaded.size(); ++row) {
    // Skipping the inside rows leaves `kept` at the place each survivor should have, so a change
    // of order fails as well.
    if (cache.EntryInside(row)) continue;
    ASSERT_LT(kept, index.entries.size());
    EXPECT_EQ(index.entries[kept].firstBlock, loaded[row].firstBlock);
    EXPECT_EQ(index.entries[kept].byteLength, loaded[row].byteLength);
    ++kept;
  }
}

}  // namespace
}  // namespace zentrel
