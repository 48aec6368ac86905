#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"

namespace zentrel::bench {

// What a synthetic cache holds. Every row is a function of its number and the seed, so a cache of millions
// of entries can be written table by table without ever being held in memory.
struct SyntheticCacheShape {
  std::uint32_t entries = 0;
  std::uint32_t extents = 0;
  // Stored name lengths, terminating NUL included, spread evenly over [minNameUnits, maxNameUnits].
  std::uint16_t minNameUnits = 20;
  std::uint16_t maxNameUnits = 120;
  // The share of entries, and of extents, lying wholly inside the area that a save grows the index area
  // to (and that the save therefore trims away); the others lie past its end.
  std::uint32_t insidePercent = 0;
  // Cache data after the index.
  std::uint64_t trailingBytes = 0;
  std::uint64_t seed = 1;
  // Blocks added to the first block of every entry and extent past the grown area: the same cache with
  // every such row moved, for comparing two caches whose rows all differ in one value.
  std::uint32_t shiftBlocks = 0;
  // When not 0, the entries get real data of about this many bytes in all, for recovering them: each entry's
  // length is spread evenly around the mean, and the entries lie one after another in the blocks after the
  // grown area and the trailing data, in an order of their own rather than the index's. Byte k of entry
  // `row` is testing::EntryDataByte(row, k), as the fixture builder puts it. `insidePercent` then applies to
  // the extents alone.
  std::uint64_t entryDataBytes = 0;
};

// Where the bytes of a synthetic cache go, in order.
class CacheOutput {
 public:
  virtual ~CacheOutput() = default;
  virtual bool Append(const std::uint8_t* bytes, std::size_t count) = 0;
};

class SyntheticCache {
 public:
  static constexpr std::uint32_t BlockSize = 4096;
  // Smaller than any index, so that every save grows the area.
  static constexpr std::uint32_t IndexAreaBytes = 2048;

  explicit SyntheticCache(const SyntheticCacheShape& shape);

  // Row `row` of the per-entry tables, its name left empty; and its name.
  testing::BuilderEntry Record(std::uint32_t row) const;
  std::u16string Name(std::uint32_t row) const;
  testing::BuilderExtent Extent(std::uint32_t row) const;
  bool EntryInside(std::uint32_t row) const;
  bool ExtentInside(std::uint32_t row) const;

  // The whole cache as the fixture builder composes it, for checking the streamed bytes on small caches.
  testing::CacheBuilder Builder() const;

  // The cache's bytes, streamed table by table.
  bool Write(CacheOutput& output) const;

  // The index's length in the file, without the cache data after it.
  std::uint64_t IndexBytes() const { return indexBytes_; }

  // The first block after the area a save grows the index area to.
  std::uint32_t GrownAreaEnd() const { return grownAreaEnd_; }

 private:
  testing::CacheBuilder HeaderOnly() const;
  std::uint16_t NameUnits(std::uint32_t row) const;
  std::uint64_t RowHash(std::uint64_t table, std::uint32_t row) const;
  void PlaceEntryData();

  SyntheticCacheShape shape_;
  std::uint64_t indexBytes_ = 0;
  std::uint32_t grownAreaEnd_ = 0;
  // With entry data: each row's length and first block, and the rows in the order their data lies.
  std::vector<std::uint32_t> dataLengths_;
  std::vector<std::uint32_t> dataBlocks_;
  std::vector<std::uint32_t> dataOrder_;
};

}  // namespace zentrel::bench
