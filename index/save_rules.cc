#include <limits>
#include <type_traits>

#include "index/block_counter.h"
#include "index/cache_index.h"
#include "index/coding.h"

namespace zentrel {
namespace {

// Every figure here is computed exactly: lengths near 4 GiB, block numbers near the top of their range
// and long names would wrap around in 32 bits and make data vanish as if it lay inside the index area.
constexpr std::uint64_t Max32 = std::numeric_limits<std::uint32_t>::max();

// What a trim to an area that ends before block `boundary` makes of one row.
enum class Trimmed { Kept, Shortened, Removed };

// An entry wholly inside the area goes; one that begins inside it and reaches past it is shortened, in
// place, to begin where the area ends.
Trimmed TrimEntry(EntryRecord& entry, std::uint64_t boundary, const BlockCounter& blocks) {
  if (entry.firstBlock >= boundary) return Trimmed::Kept;
  const std::uint64_t end = entry.firstBlock + blocks.BlocksFor(entry.byteLength);
  if (end <= boundary) return Trimmed::Removed;
  // Less than the old length, since the entry began before the boundary.
  entry.byteLength = static_cast<std::uint32_t>((end - boundary) * blocks.blockSize());
  entry.firstBlock = static_cast<std::uint32_t>(boundary);
  entry.trimmedWords = {0, 0};
  return Trimmed::Shortened;
}

Trimmed TrimExtent(BlockExtent& extent, std::uint64_t boundary) {
  if (extent.firstBlock >= boundary) return Trimmed::Kept;
  const std::uint64_t end = static_cast<std::uint64_t>(extent.firstBlock) + extent.blockCount;
  if (end <= boundary) return Trimmed::Removed;
  extent.blockCount = static_cast<std::uint32_t>(end - boundary);
  extent.firstBlock = static_cast<std::uint32_t>(boundary);
  return Trimmed::Shortened;
}

// Tells `observer` (when there is one) what the trim made of row `row`, `before` as it stood.
template <typename Row>
void Tell(TrimObserver* observer, Trimmed trimmed, std::size_t row, const Row& before, const Row& after) {
  if (observer == nullptr || trimmed == Trimmed::Kept) return;
  if constexpr (std::is_same_v<Row, EntryRecord>) {
    if (trimmed == Trimmed::Removed) {
      observer->EntryRemoved(row, before);
    } else {
      observer->EntryShortened(row, before, after);
    }
  } else {
    if (trimmed == Trimmed::Removed) {
      observer->ExtentRemoved(row, before);
    } else {
      observer->ExtentShortened(row, before, after);
    }
  }
}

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
  const BlockCounter blocks(header.blockSize());

  // One stable compaction pass over the four per-entry tables: the rows kept move down in order. Rows that
  // lie wholly past the area stay where they are until the first one that it reaches, so an area grown over
  // nothing only reads the entries.
  std::size_t row = 0;
  while (row < entries.size() && entries[row].firstBlock >= boundary) ++row;
  std::size_t kept = row;
  for (; row < entries.size(); ++row) {
    EntryRecord entry = entries[row];
    const Trimmed trimmed = TrimEntry(entry, boundary, blocks);
    Tell(observer, trimmed, row, entries[row], entry);
    if (trimmed == Trimmed::Removed) continue;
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
    const Trimmed trimmed = TrimExtent(extent, boundary);
    Tell(observer, trimmed, extentRow, extents[extentRow], extent);
    if (trimmed != Trimmed::Removed) extents[keptExtents++] = extent;
  }
  extents.resize(keptExtents);
}

std::optional<std::uint64_t> CacheIndex::AreaForSave() const {
  if (!HasUsableGeometry()) return std::nullopt;
  std::uint64_t need = EstimateIndexSize();
  if (header.indexAreaBytes() >= need) return header.indexAreaBytes();
  need += GrowthBlocks * header.blockSize();
  if (need > Max32) return std::nullopt;
  return need;
}

bool CacheIndex::EnsureIndexArea(TrimObserver* observer) {
  const std::optional<std::uint64_t> area = AreaForSave();
  if (!area) return false;
  if (*area == header.indexAreaBytes()) return true;
  ReserveIndexArea(*area, observer);
  header.setIndexAreaBytes(static_cast<std::uint32_t>(*area));
  return true;
}

bool CacheIndex::TrySave(SaveProblem& problem, TrimObserver* observer, IndexHeader& after) const {
  problem.kind = RefusalBeforeChange();
  if (problem.kind != SaveProblem::None) return false;
  const std::optional<std::uint64_t> area = AreaForSave();
  if (!area) {
    problem.kind = SaveProblem::AreaTooLarge;
    return false;
  }
  // The trim as ReserveIndexArea makes it, row by row, counting what it would keep.
  const BlockCounter blocks(header.blockSize());
  const std::uint64_t boundary = BlocksFor(*area, header.blockSize());
  const bool trims = *area != header.indexAreaBytes();
  std::uint64_t usedBlocks = 0;
  std::size_t keptEntries = 0;
  for (std::size_t row = 0; row < entries.size(); ++row) {
    EntryRecord entry = entries[row];
    const Trimmed trimmed = trims ? TrimEntry(entry, boundary, blocks) : Trimmed::Kept;
    Tell(observer, trimmed, row, entries[row], entry);
    if (trimmed == Trimmed::Removed) continue;
    usedBlocks += blocks.BlocksFor(entry.byteLength);
    ++keptEntries;
  }
  std::size_t keptExtents = extents.size();
  for (std::size_t row = 0; trims && row < extents.size(); ++row) {
    BlockExtent extent = extents[row];
    const Trimmed trimmed = TrimExtent(extent, boundary);
    Tell(observer, trimmed, row, extents[row], extent);
    if (trimmed == Trimmed::Removed) --keptExtents;
  }
  const std::optional<std::uint32_t> usage = UsagePercentOf(usedBlocks);
  if (!usage) {
    problem.kind = SaveProblem::UsageTooLarge;
    return false;
  }
  after = header;
  after.setIndexAreaBytes(static_cast<std::uint32_t>(*area));
  RecordSave(after, *usage, keptEntries, keptExtents);
  return true;
}

std::optional<std::uint32_t> CacheIndex::ComputeUsagePercent() const {
  if (!HasUsableGeometry()) return std::nullopt;
  const BlockCounter blocks(header.blockSize());
  std::uint64_t usedBlocks = 0;  // at most (2^32 - 1) rows of at most 2^32 - 1 blocks: no wrap
  for (const EntryRecord& entry : entries) usedBlocks += blocks.BlocksFor(entry.byteLength);
  return UsagePercentOf(usedBlocks);
}

std::optional<std::uint32_t> CacheIndex::UsagePercentOf(std::uint64_t usedBlocks) const {
  const Wide128 usedBytesTimes100 = static_cast<Wide128>(usedBlocks) * 100 * header.blockSize();
  const Wide128 percent = usedBytesTimes100 / header.capacityBytes();
  if (percent > Max32) return std::nullopt;
  return static_cast<std::uint32_t>(percent);
}

}  // namespace zentrel
