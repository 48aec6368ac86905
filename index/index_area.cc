#include <limits>

#include "index/cache_index.h"
#include "index/coding.h"

namespace zentrel {
namespace {

// Every figure here is computed exactly: lengths near 4 GiB, block numbers near the top of their range
// and long names would wrap around in 32 bits and make data vanish as if it lay inside the index area.
constexpr std::uint64_t Max32 = std::numeric_limits<std::uint32_t>::max();

}  // namespace

std::uint64_t CacheIndex::EstimateIndexSize() const {
  std::uint64_t size = HeaderBytes + LeadWordBytes * leadWords.size() + EntryRecordBytes * entries.size() +
                       ExtentRecordBytes * extents.size() + TrailWordBytes * trailWords.size();
  for (std::size_t i = 0; i < names.size(); ++i) size += NameCountBytes + 2 * (names[i].size() + 1);
  const std::uint64_t blockSize = header.blockSize();
  return blockSize == 0 ? size : BlocksFor(size, blockSize) * blockSize;
}

void CacheIndex::ReserveIndexArea(std::uint64_t newAreaBytes, TrimObserver* observer) {
  const std::uint64_t blockSize = header.blockSize();
  if (blockSize == 0 || !HasConsistentTables()) return;
  const std::uint64_t boundary = BlocksFor(newAreaBytes, blockSize);  // the first block after the area

  // One stable compaction pass over the four per-entry tables: the rows kept move down in order. Rows that
  // lie wholly past the area stay where they are until the first one that it reaches, so an area grown over
  // nothing only reads the entries.
  std::size_t row = 0;
  while (row < entries.size() && entries[row].firstBlock >= boundary) ++row;
  std::size_t kept = row;
  for (; row < entries.size(); ++row) {
    EntryRecord entry = entries[row];
    if (entry.firstBlock < boundary) {
      const std::uint64_t end = entry.firstBlock + BlocksFor(entry.byteLength, blockSize);
      if (end <= boundary) {  // wholly inside the area
        if (observer) observer->EntryRemoved(row, entry);
        continue;
      }
      // Less than the old length, since the entry began before the boundary.
      entry.byteLength = static_cast<std::uint32_t>((end - boundary) * blockSize);
      entry.firstBlock = static_cast<std::uint32_t>(boundary);
      entry.trimmedWords = {0, 0};
      if (observer) observer->EntryShortened(row, entries[row], entry);
    }
    entries[kept] = entry;
    leadWords[kept] = leadWords[row];
    trailWords[kept] = trailWords[row];
    names.MoveRow(row, kept);
    ++kept;
  }
  entries.resize(kept);
  leadWords.resize(kept);
  trailWords.resize(kept);
  names.Truncate(kept);

  std::size_t extentRow = 0;
  while (extentRow < extents.size() && extents[extentRow].firstBlock >= boundary) ++extentRow;
  std::size_t keptExtents = extentRow;
  for (; extentRow < extents.size(); ++extentRow) {
    BlockExtent extent = extents[extentRow];
    if (extent.firstBlock < boundary) {
      const std::uint64_t end = static_cast<std::uint64_t>(extent.firstBlock) + extent.blockCount;
      if (end <= boundary) {
        if (observer) observer->ExtentRemoved(extentRow, extent);
        continue;
      }
      extent.blockCount = static_cast<std::uint32_t>(end - boundary);
      extent.firstBlock = static_cast<std::uint32_t>(boundary);
      if (observer) observer->ExtentShortened(extentRow, extents[extentRow], extent);
    }
    extents[keptExtents++] = extent;
  }
  extents.resize(keptExtents);
}

bool CacheIndex::EnsureIndexArea(TrimObserver* observer) {
  if (!HasUsableGeometry()) return false;
  std::uint64_t need = EstimateIndexSize();
  if (header.indexAreaBytes() >= need) return true;
  need += GrowthBlocks * header.blockSize();
  if (need > Max32) return false;
  ReserveIndexArea(need, observer);
  header.setIndexAreaBytes(static_cast<std::uint32_t>(need));
  return true;
}

std::optional<std::uint32_t> CacheIndex::ComputeUsagePercent() const {
  if (!HasUsableGeometry()) return std::nullopt;
  const std::uint64_t blockSize = header.blockSize();
  std::uint64_t usedBlocks = 0;  // at most (2^32 - 1) rows of at most 2^32 - 1 blocks: no wrap
  for (const EntryRecord& entry : entries) usedBlocks += BlocksFor(entry.byteLength, blockSize);
  const Wide128 usedBytesTimes100 = static_cast<Wide128>(usedBlocks) * 100 * blockSize;
  const Wide128 percent = usedBytesTimes100 / header.capacityBytes();
  if (percent > Max32) return std::nullopt;
  return static_cast<std::uint32_t>(percent);
}

}  // namespace zentrel
