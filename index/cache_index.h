#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "index/format.h"
#include "index/name_table.h"
#include "index/table.h"
#include "platform/file.h"
#include "platform/page_memory.h"

namespace zentrel {

// The 132 header bytes exactly as they stand in the file. The fields that the store interprets are read and
// written in place; every other byte is carried through untouched. (A u64 at offset 4 rules out a plain
// struct.)
class IndexHeader {
 public:
  std::array<std::uint8_t, HeaderBytes> bytes{};

  std::uint32_t version() const { return Get32(header_offset::Version); }
  std::uint64_t capacityBytes() const;
  std::uint32_t indexAreaBytes() const { return Get32(header_offset::IndexAreaBytes); }
  std::uint32_t blockSize() const { return Get32(header_offset::BlockSize); }
  std::uint32_t entryCount() const { return Get32(header_offset::EntryCount); }
  std::uint32_t extentCount() const { return Get32(header_offset::ExtentCount); }
  std::uint32_t flags() const { return Get32(header_offset::Flags); }
  std::uint32_t saveCount() const { return Get32(header_offset::SaveCount); }
  std::uint32_t usagePercent() const { return Get32(header_offset::UsagePercent); }

  void setVersion(std::uint32_t value) { Set32(header_offset::Version, value); }
  void setCapacityBytes(std::uint64_t value);
  void setIndexAreaBytes(std::uint32_t value) { Set32(header_offset::IndexAreaBytes, value); }
  void setBlockSize(std::uint32_t value) { Set32(header_offset::BlockSize, value); }
  void setEntryCount(std::uint32_t value) { Set32(header_offset::EntryCount, value); }
  void setExtentCount(std::uint32_t value) { Set32(header_offset::ExtentCount, value); }
  void setFlags(std::uint32_t value) { Set32(header_offset::Flags, value); }
  void setSaveCount(std::uint32_t value) { Set32(header_offset::SaveCount, value); }
  void setUsagePercent(std::uint32_t value) { Set32(header_offset::UsagePercent, value); }

 private:
  std::uint32_t Get32(std::size_t offset) const;
  void Set32(std::size_t offset, std::uint32_t value);
};

// One cached entry's place in the cache: `byteLength` bytes from block `firstBlock` on.
struct EntryRecord {
  std::array<std::uint8_t, 8> preserved;      // not interpreted, carried through
  std::array<std::uint32_t, 2> trimmedWords;  // not interpreted; cleared when the entry is shortened
  std::uint32_t byteLength;
  std::uint32_t firstBlock;
};

// A loose run of `blockCount` blocks from `firstBlock` on.
struct BlockExtent {
  std::uint32_t firstBlock;
  std::uint32_t blockCount;
};

// The tables move between file and memory as whole arrays, so their rows must be the file's rows.
static_assert(sizeof(EntryRecord) == EntryRecordBytes && offsetof(EntryRecord, trimmedWords) == 8 &&
              offsetof(EntryRecord, byteLength) == 16 && offsetof(EntryRecord, firstBlock) == 20);
static_assert(sizeof(BlockExtent) == ExtentRecordBytes && offsetof(BlockExtent, blockCount) == 4);

// Told of every row that ReserveIndexArea removes or shortens, in the order of the rows, each by its row
// number before the trim: what a save would take out of the tables, for a plan of it.
class TrimObserver {
 public:
  virtual ~TrimObserver() = default;
  virtual void EntryRemoved(std::size_t row, const EntryRecord& entry) = 0;
  virtual void EntryShortened(std::size_t row, const EntryRecord& before, const EntryRecord& after) = 0;
  virtual void ExtentRemoved(std::size_t row, const BlockExtent& extent) = 0;
  virtual void ExtentShortened(std::size_t row, const BlockExtent& before, const BlockExtent& after) = 0;
};

// Why PrepareSave refused an index, in the order its checks are made (text/problem_text.h words it for the
// companions).
struct SaveProblem {
  enum class Kind {
    None,
    InconsistentTables,  // the four per-entry tables differ in length
    TooManyRows,         // a table has more rows than its 32-bit count field can state
    NoBlockSize,         // blockSize is 0
    NoCapacity,          // capacityBytes is 0
    AreaTooLarge,        // the grown index area would not fit its 32-bit field
    UsageTooLarge,       // the usage figure would not fit its 32-bit field
  } kind = Kind::None;
};

// Why a load failed.
struct LoadProblem {
  enum class Kind {
    None,
    NoBuffer,     // the transfer buffer could not be obtained
    ReadFailed,   // the system reported a failed read
    EndOfFile,    // the file ends before the index does
    OutOfMemory,  // the tables' rows could not be held
    // The header is of a version the store does not read: it was read whole and stands in `header`, but
    // no table was read, whatever its counts claim. Not an index, and no row of it may be looked for.
    UnknownVersion,
  } kind = Kind::None;
  // EndOfFile: the bytes the file delivered, and how far the index reaches at least.
  std::uint64_t fileEnd = 0;
  std::uint64_t indexEnd = 0;
};

// Whether a load gave the index, or the header alone of an index of a version the store does not read:
// what a program that reports on or rewrites such a header takes as read.
inline bool LoadedOrHeaderAlone(bool loaded, const LoadProblem& problem) {
  return loaded || problem.kind == LoadProblem::Kind::UnknownVersion;
}

// The index of a cache: its header and five tables. Row i of leadWords, entries, names and trailWords
// belongs to entry i; extents are independent of the entries. On disk, from the start of the file:
// header, leadWords, entries, extents, names (each a u16 unit count, then the units), trailWords, with no
// gaps, padded to whole sectors by the writer.
class CacheIndex {
 public:
  CacheIndex() = default;
  CacheIndex(const CacheIndex&) = delete;
  CacheIndex& operator=(const CacheIndex&) = delete;
  CacheIndex(CacheIndex&&) = default;
  CacheIndex& operator=(CacheIndex&&) = default;

  // A copy of the header and every row, on which an operation can be tried without touching this index.
  CacheIndex Clone() const;

  // Reads the index from the file's current position. False when a read fails or the file ends before the
  // last byte of the index: every byte of the header and of the five tables must come from the file, and
  // only the padding after them may be missing. False too for an index of a version the store does not
  // read (LoadProblem::Kind::UnknownVersion), whose header alone is read and kept, its tables left empty.
  // Its transfer buffer comes from `pages`, as does the writer's.
  bool Load(File& file, PageMemory& pages);
  bool Load(File& file, LoadProblem& problem, PageMemory& pages);

  // The bytes the index took in the file it was loaded from: its header (64 bytes for a short header) and
  // its tables as they stand now, without padding.
  std::uint64_t StoredBytes() const;

  // Prepares the index in memory for a save, and tells whether it can be saved soundly: the tables must be
  // consistent and their counts fit the header, the block size and capacity be usable, and the grown area
  // and the usage figure fit their header fields. Grows the area and trims the tables when the index
  // outgrew it, sets FlagSaveInProgress, counts the save, refreshes the usage figure and the counts.
  // Nothing is written. A refusal leaves the index as it was, but for a usage figure that does not fit,
  // which only the trimmed tables can tell. `problem` says why it refused; `observer`, when given, is told
  // of every row the trim takes out.
  bool PrepareSave();
  bool PrepareSave(SaveProblem& problem, TrimObserver* observer = nullptr);

  // What PrepareSave would do, worked out without changing the index or copying it: the same answer and
  // `problem`, `observer` told of the same rows in the same order, and `after` set to the header that
  // PrepareSave would leave when it would succeed. It reads the header, the entries, the extents and the
  // tables' lengths alone.
  bool TrySave(SaveProblem& problem, TrimObserver* observer, IndexHeader& after) const;

  // Writes a prepared index from offset 0 of `file`, which must allow reading as well, over whatever the
  // file held, so that every state a crash can leave is the earlier file, a file flagged as a save in
  // progress, or the new index: the first sector goes out flagged FlagSaveInProgress and is flushed to the
  // device; then the whole index, the file's length set to it padded to a sector, and a flush; then the
  // first sector rewritten with the flag clear, and a flush. False when a transfer, the length or a flush
  // fails, leaving the flag set on disk unless the last flush alone failed.
  // A prepared index may be written again, to another file, with the same bytes.
  bool WritePrepared(File& file, PageMemory& pages);

  // The first sector that WritePrepared writes first of a prepared index: its first 512 bytes with the
  // save-in-progress flag set, padded as the save pads them. A file that begins with exactly these bytes is
  // what that save leaves when it stops after its first step, whatever followed. False when the transfer
  // buffer cannot be had.
  bool FirstSectorOfSave(PageMemory& pages, std::array<std::uint8_t, SectorSize>& sector) const;

  // PrepareSave, then WritePrepared.
  bool Save(File& file, PageMemory& pages);

  // The four per-entry tables have one row per entry each.
  bool HasConsistentTables() const;

  // Block and capacity figures that the area and usage rules can divide by.
  bool HasUsableGeometry() const;

  // The index's size rounded up to whole blocks. The estimate counts every name one unit longer than it is
  // stored, which for a loaded name is one unit more than the writer writes. Unrounded when blockSize is 0.
  std::uint64_t EstimateIndexSize() const;

  // Makes the index area `newAreaBytes` long: entries and extents that lie wholly inside it are removed
  // (with their rows of all four per-entry tables, the order of the rest kept), and those that reach past
  // its end are shortened to begin where it ends. Requires consistent tables and a non-zero blockSize.
  // `observer`, when given, is told of each row removed or shortened.
  void ReserveIndexArea(std::uint64_t newAreaBytes, TrimObserver* observer = nullptr);

  // When the index no longer fits its area, grows the area to the estimate plus 100 blocks and trims the
  // tables to it; the area never shrinks. False, changing nothing, when the grown area would not fit its
  // 32-bit header field or the geometry is unusable. `observer` as for ReserveIndexArea.
  bool EnsureIndexArea(TrimObserver* observer = nullptr);

  // The share of capacityBytes that the entries' blocks occupy, in percent (extents do not count).
  // Nothing when the figure does not fit its 32-bit header field or the geometry is unusable.
  std::optional<std::uint32_t> ComputeUsagePercent() const;

  IndexHeader header;
  // Load found a short-header index (IndexVersionShort), whose tables begin at offset 64. The header in
  // memory reports IndexVersionCurrent all the same, so this is the only trace of the version read.
  bool loadedShortHeader = false;
  Table<std::uint32_t> leadWords;
  Table<EntryRecord> entries;
  Table<BlockExtent> extents;
  NameTable names;
  Table<std::uint32_t> trailWords;

 private:
  // The first of PrepareSave's refusals that the tables as they stand decide, or None.
  SaveProblem::Kind RefusalBeforeChange() const;
  // The area a save gives the index: the one it has, or, when the index outgrew it, the estimate plus
  // GrowthBlocks. Nothing when that would not fit its 32-bit header field or the geometry is unusable.
  std::optional<std::uint64_t> AreaForSave() const;
  // The usage figure of entries that take `usedBlocks` blocks; nothing when it does not fit 32 bits.
  std::optional<std::uint32_t> UsagePercentOf(std::uint64_t usedBlocks) const;
  // What a prepared save records in `header`: the flag, the count of saves, the usage and the row counts.
  static void RecordSave(IndexHeader& header, std::uint32_t usagePercent, std::size_t entryCount,
                         std::size_t extentCount);
};

}  // namespace zentrel
