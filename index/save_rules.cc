// What a save does to the index before a byte of it is written: the refusals, the growth of the index area
// and the trim of the rows it then covers, the usage figure and what the header records of the save. Each
// rule is applied by PrepareSave and worked out without a change by TrySave, through the same code.

#include <limits>
#include <type_traits>

#include "index/block_counter.h"
#include "index/cache_index.h"
#include "index/wide128.h"

namespace zentrel {
namespace {

// Every figure here is computed exactly: lengths near 4 GiB, block numbers near the top of their range
// and long names would wrap around in 32 bits and make data vanish as if it lay inside the index area.
constexpr std::uint64_t Max32 = std::numeric_limits<std::uint32_t>::max();

bool FitsCountField(std::size_t rows) { return rows <= Max32; }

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

// The one trim walk: the rows of `table` in order, each as the trim to `boundary` makes it (`trim`),
// `observer` told of every row removed or shortened, and `keep(row, after, trimmed)` handed every row that
// stays. An area that ends at block 0 trims nothing.
template <typename Row, typename Trim, typename Keep>
void WalkTrim(const Table<Row>& table, Trim trim, TrimObserver* observer, Keep keep) {
  for (std::size_t row = 0; row < table.size(); ++row) {
    Row after = table[row];
    const Trimmed trimmed = trim(after);
    Tell(observer, trimmed, row, table[row], after);
    if (trimmed != Trimmed::Removed) keep(row, after, trimmed);
  }
}

// What a trim leaves, counted rather than made: the rows that stay and the blocks their entries take.
struct TrimTally {
  std::size_t entries = 0;
  std::size_t extents = 0;
  std::uint64_t entryBlocks = 0;  // at most (2^32 - 1) rows of at most 2^32 - 1 blocks: no wrap
};

// Walks the trim to an area of `areaBytes` (0: none) over both tables of `index`. Applied, the rows that
// stay move down in order in all four per-entry tables (those before the first change stay where they are),
// and the tables end after them; counted, nothing changes and `tally` gets what they come to.
template <bool Apply>
void Trim(std::conditional_t<Apply, CacheIndex&, const CacheIndex&> index, std::uint64_t areaBytes,
          TrimObserver* observer, TrimTally& tally) {
  const BlockCounter blocks(index.header.blockSize());
  const std::uint64_t boundary = BlocksFor(areaBytes, index.header.blockSize());  // the first block after it
  std::size_t kept = 0;
  WalkTrim(
      index.entries, [&](EntryRecord& entry) { return TrimEntry(entry, boundary, blocks); }, observer,
      [&](std::size_t row, const EntryRecord& entry, Trimmed trimmed) {
        if constexpr (Apply) {
          if (row != kept) {
            index.entries[kept] = entry;
            index.leadWords[kept] = index.leadWords[row];
            index.trailWords[kept] = index.trailWords[row];
            index.names.MoveRow(row, kept);
          } else if (trimmed == Trimmed::Shortened) {
            index.entries[row] = entry;
          }
        } else {
          tally.entryBlocks += blocks.BlocksFor(entry.byteLength);
        }
        ++kept;
      });
  tally.entries = kept;
  if constexpr (Apply) {
    index.entries.resize(kept);
    index.leadWords.resize(kept);
    index.trailWords.resize(kept);
    index.names.Truncate(kept);
  }
  // A trim of nothing leaves every extent as it is: only an area that grows is walked over them.
  tally.extents = index.extents.size();
  if (boundary == 0) return;
  std::size_t keptExtents = 0;
  WalkTrim(
      index.extents, [&](BlockExtent& extent) { return TrimExtent(extent, boundary); }, observer,
      [&](std::size_t, const BlockExtent& extent, Trimmed) {
        if constexpr (Apply) index.extents[keptExtents] = extent;
        ++keptExtents;
      });
  tally.extents = keptExtents;
  if constexpr (Apply) index.extents.resize(keptExtents);
}

}  // namespace

SaveProblem::Kind CacheIndex::RefusalBeforeChange() const {
  if (!HasConsistentTables()) return SaveProblem::Kind::InconsistentTables;
  if (!FitsCountField(entries.size()) || !FitsCountField(extents.size())) return SaveProblem::Kind::TooManyRows;
  if (header.blockSize() == 0) return SaveProblem::Kind::NoBlockSize;
  if (header.capacityBytes() == 0) return SaveProblem::Kind::NoCapacity;
  return SaveProblem::Kind::None;
}

std::uint64_t CacheIndex::EstimateIndexSize() const {
  std::uint64_t size = HeaderBytes + LeadWordBytes * leadWords.size() + EntryRecordBytes * entries.size() +
                       ExtentRecordBytes * extents.size() + TrailWordBytes * trailWords.size();
  for (std::size_t i = 0; i < names.size(); ++i) size += NameCountBytes + 2 * (names[i].size() + 1);
  const std::uint64_t blockSize = header.blockSize();
  return blockSize == 0 ? size : BlocksFor(size, blockSize) * blockSize;
}

std::optional<std::uint64_t> CacheIndex::AreaForSave() const {
  if (!HasUsableGeometry()) return std::nullopt;
  std::uint64_t need = EstimateIndexSize();
  if (header.indexAreaBytes() >= need) return header.indexAreaBytes();
  need += GrowthBlocks * header.blockSize();
  if (need > Max32) return std::nullopt;
  return need;
}

void CacheIndex::ReserveIndexArea(std::uint64_t newAreaBytes, TrimObserver* observer) {
  if (header.blockSize() == 0 || !HasConsistentTables()) return;
  TrimTally unused;
  Trim<true>(*this, newAreaBytes, observer, unused);
}

bool CacheIndex::EnsureIndexArea(TrimObserver* observer) {
  const std::optional<std::uint64_t> area = AreaForSave();
  if (!area) return false;
  if (*area == header.indexAreaBytes()) return true;
  ReserveIndexArea(*area, observer);
  header.setIndexAreaBytes(static_cast<std::uint32_t>(*area));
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

void CacheIndex::RecordSave(IndexHeader& header, std::uint32_t usagePercent, std::size_t entryCount,
                            std::size_t extentCount) {
  header.setFlags(header.flags() | FlagSaveInProgress);
  header.setSaveCount(header.saveCount() + 1);
  header.setUsagePercent(usagePercent);
  header.setEntryCount(static_cast<std::uint32_t>(entryCount));
  header.setExtentCount(static_cast<std::uint32_t>(extentCount));
}

bool CacheIndex::PrepareSave() {
  SaveProblem problem;
  return PrepareSave(problem);
}

bool CacheIndex::PrepareSave(SaveProblem& problem, TrimObserver* observer) {
  // Every refusal that the tables as they stand can decide comes before anything changes.
  problem.kind = RefusalBeforeChange();
  if (problem.kind != SaveProblem::Kind::None) return false;
  if (!EnsureIndexArea(observer)) {
    problem.kind = SaveProblem::Kind::AreaTooLarge;
    return false;
  }
  const std::optional<std::uint32_t> usage = ComputeUsagePercent();
  if (!usage) {
    problem.kind = SaveProblem::Kind::UsageTooLarge;
    return false;
  }
  RecordSave(header, *usage, leadWords.size(), extents.size());
  return true;
}

bool CacheIndex::TrySave(SaveProblem& problem, TrimObserver* observer, IndexHeader& after) const {
  problem.kind = RefusalBeforeChange();
  if (problem.kind != SaveProblem::Kind::None) return false;
  const std::optional<std::uint64_t> area = AreaForSave();
  if (!area) {
    problem.kind = SaveProblem::Kind::AreaTooLarge;
    return false;
  }
  // The trim as PrepareSave makes it, counted: an area that stays as it is trims nothing.
  TrimTally tally;
  Trim<false>(*this, *area != header.indexAreaBytes() ? *area : 0, observer, tally);
  const std::optional<std::uint32_t> usage = UsagePercentOf(tally.entryBlocks);
  if (!usage) {
    problem.kind = SaveProblem::Kind::UsageTooLarge;
    return false;
  }
  after = header;
  after.setIndexAreaBytes(static_cast<std::uint32_t>(*area));
  RecordSave(after, *usage, tally.entries, tally.extents);
  return true;
}

}  // namespace zentrel
