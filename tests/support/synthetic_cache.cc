/*
 * Computes every row of a made-up cache afresh from its number and the seed, so that rows need not
 * be stored. The constructor settles the layout first: the index's length, the end of the grown
 * area and, when entries carry data, where that data lies. Record, Name and Extent then give a
 * row's values to both Builder, which fills a fixture in memory, and Write, which streams table
 * after table through Encoder. The sizes counted in the constructor must match what Write emits,
 * or entry data lands at wrong offsets.
 */
#include "tests/support/synthetic_cache.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace zentrel::bench {
namespace {

constexpr std::uint32_t HeaderBytes = 132;
constexpr std::uint32_t GrowthBlocks = 100;
// Entries and extents inside the grown area lie in its first blocks, which every grown area covers.
constexpr std::uint32_t InsideBlocks = GrowthBlocks - 10;
constexpr std::uint64_t CapacityBytes = 1ull << 40;

// Tables of the hash, so that the fields of one row do not repeat each other.
enum Table : std::uint64_t { LeadWords = 1, Records, Extents, Names, TrailWords, Trailing, DataLengths, DataPlaces };

// Each step can be undone, so different inputs never give equal results; the sort in
// PlaceEntryData relies on that to have no ties.
std::uint64_t SplitMix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Exactly `percent` of every hundred consecutive rows, spread evenly among them.
bool InShare(std::uint64_t row, std::uint32_t percent) { return (row + 1) * percent / 100 != row * percent / 100; }

// Composes the cache's fields with the fixture builder's encoding, handing them on to the output in
// large pieces so that memory stays small whatever the cache's size.
class Encoder {
 public:
  explicit Encoder(CacheOutput& output) : output_(output), fields_(buffer_) { buffer_.reserve(2 * PieceBytes); }

  // Where the next fields go; Next() hands them on once a piece has gathered.
  testing::ByteSink& Fields() { return fields_; }
  // Called after each row or byte, so the buffer passes a piece by less than one row, at most 2 +
  // 2 * 65535 bytes for a name, and the two reserved pieces suffice.
  void Next() {
    if (buffer_.size() >= PieceBytes) Flush();
  }

  // False once the output has refused bytes.
  bool Flush() {
    // After a refusal the buffer is still emptied but nothing more is appended, so a failed Write
    // runs to its end in bounded memory and returns false.
    if (ok_ && !buffer_.empty()) ok_ = output_.Append(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok_;
  }

 private:
  static constexpr std::size_t PieceBytes = 1 << 20;
  CacheOutput& output_;
  std::vector<std::uint8_t> buffer_;
  testing::ByteSink fields_;
  bool ok_ = true;
};

std::uint8_t TrailingByte(std::uint64_t offset) { return static_cast<std::uint8_t>(offset * 7 + (offset >> 9)); }

}  // namespace

SyntheticCache::SyntheticCache(const SyntheticCacheShape& shape) : shape_(shape) {
  // Must precede the first NameUnits call: a maximum one below the minimum would make the spread
  // there 0, and the remainder is taken by it.
  if (shape_.maxNameUnits < shape_.minNameUnits) shape_.maxNameUnits = shape_.minNameUnits;
  const std::uint64_t rows = shape_.entries;
  std::uint64_t nameBytes = 0;
  std::uint64_t estimatedNameBytes = 0;
  for (std::uint32_t row = 0; row < shape_.entries; ++row) {
    const std::uint64_t units = NameUnits(row);
    nameBytes += 2 + 2 * units;
    // A save's size estimate counts every name one unit longer than it is stored.
    estimatedNameBytes += 2 + 2 * (units + 1);
  }
  // An entry's 32 bytes are its lead word (4), record (24) and trail word (4); an extent is two
  // words. Names are counted apart.
  const std::uint64_t fixedBytes = HeaderBytes + 32 * rows + 8 * static_cast<std::uint64_t>(shape_.extents);
  indexBytes_ = fixedBytes + nameBytes;
  // Rounded up to whole blocks: with no rows, the 132 header bytes make 1 block and the grown area
  // ends at block 101.
  const std::uint64_t estimateBlocks = (fixedBytes + estimatedNameBytes + BlockSize - 1) / BlockSize;
  grownAreaEnd_ = static_cast<std::uint32_t>(estimateBlocks + GrowthBlocks);
  if (shape_.entryDataBytes != 0 && shape_.entries != 0) PlaceEntryData();
}

void SyntheticCache::PlaceEntryData() {
  const std::uint64_t mean = shape_.entryDataBytes / shape_.entries;
  dataLengths_.resize(shape_.entries);
  for (std::uint32_t row = 0; row < shape_.entries; ++row) {
    // From half the mean to one and a half: 400000 bytes over 50 entries give a mean of 8000 and
    // lengths from 4000 to 12000. With fewer bytes than entries, the mean and every length are 0.
    const std::uint64_t length = mean / 2 + RowHash(DataLengths, row) % (mean + 1);
    dataLengths_[row] = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 0xFFFFFFFF));
  }
  dataOrder_.resize(shape_.entries);
  std::iota(dataOrder_.begin(), dataOrder_.end(), 0u);
  std::sort(dataOrder_.begin(), dataOrder_.end(),
            [this](std::uint32_t a, std::uint32_t b) { return RowHash(DataPlaces, a) < RowHash(DataPlaces, b); });
  const std::uint64_t before = (indexBytes_ + shape_.trailingBytes + BlockSize - 1) / BlockSize;
  std::uint64_t block = std::max<std::uint64_t>(grownAreaEnd_, before);
  dataBlocks_.resize(shape_.entries);
  for (const std::uint32_t row : dataOrder_) {
    dataBlocks_[row] = static_cast<std::uint32_t>(block);
    // A length of 5000 takes 2 blocks; a length of 0 takes none, so the next entry gets the same
    // first block.
    block += (dataLengths_[row] + BlockSize - 1) / BlockSize;
  }
}

std::uint64_t SyntheticCache::RowHash(std::uint64_t table, std::uint32_t row) const {
  // The row stays in the low 32 bits and the table starts at bit 40, so under one seed no two
  // pairs of them share an input.
  return SplitMix64(shape_.seed * 0x100000001B3ull ^ table << 40 ^ row);
}

std::uint16_t SyntheticCache::NameUnits(std::uint32_t row) const {
  const std::uint32_t spread = shape_.maxNameUnits - shape_.minNameUnits + 1u;
  return static_cast<std::uint16_t>(shape_.minNameUnits + RowHash(Names, row) % spread);
}

// At 35 percent row 2 is the first inside, as 3 * 35 / 100 is 1 while 2 * 35 / 100 is 0. Entries
// with real data are never inside.
bool SyntheticCache::EntryInside(std::uint32_t row) const {
  return dataLengths_.empty() && InShare(row, shape_.insidePercent);
}

bool SyntheticCache::ExtentInside(std::uint32_t row) const { return InShare(row, shape_.insidePercent); }

testing::BuilderEntry SyntheticCache::Record(std::uint32_t row) const {
  const std::uint64_t hash = RowHash(Records, row);
  testing::BuilderEntry entry;
  entry.leadWord = static_cast<std::uint32_t>(RowHash(LeadWords, row));
  entry.preserved = hash;
  entry.trimmedWords = {static_cast<std::uint32_t>(hash >> 16), row};
  if (!dataLengths_.empty()) {
    entry.firstBlock = dataBlocks_[row];
    entry.byteLength = dataLengths_[row];
  } else if (EntryInside(row)) {
    // At most one block, ending well inside the grown area.
    entry.firstBlock = 1 + row % InsideBlocks;
    entry.byteLength = 1 + static_cast<std::uint32_t>(hash % BlockSize);
  } else {
    // Up to 16 blocks from the grown area's end on.
    entry.firstBlock = grownAreaEnd_ + shape_.shiftBlocks + (row % (1u << 20)) * 16;
    // First blocks lie 16 apart and a length is at most 65536 bytes, so neighbours do not overlap.
    // Row 1048576 starts again at row 0's block, which keeps the block numbers small.
    entry.byteLength = 1 + static_cast<std::uint32_t>(hash % (16 * BlockSize));
  }
  entry.trailWord = static_cast<std::uint32_t>(RowHash(TrailWords, row));
  return entry;
}

std::u16string SyntheticCache::Name(std::uint32_t row) const {
  static constexpr char16_t Alphabet[] = u"abcdefghijklmnopqrstuvwxyz0123456789/._-";
  static constexpr std::uint64_t AlphabetUnits = sizeof Alphabet / sizeof Alphabet[0] - 1;
  const std::uint16_t units = NameUnits(row);
  std::u16string name;
  // The count includes the NUL: 1 gives a name of the NUL alone, 0 one without even that.
  if (units == 0) return name;
  name.reserve(units);
  // The shifts below would keep a state of 0 at 0 for ever, so the lowest bit is set.
  std::uint64_t state = RowHash(Names, row) | 1;
  for (std::uint16_t i = 0; i + 1 < units; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Mostly path-like ASCII, with some Latin, Greek and Cyrillic units among it.
    name.push_back(state % 16 == 0 ? static_cast<char16_t>(0x00C0 + (state >> 8) % 0x340)
                                   : Alphabet[(state >> 8) % AlphabetUnits]);
  }
  name.push_back(u'\0');
  return name;
}

testing::BuilderExtent SyntheticCache::Extent(std::uint32_t row) const {
  const std::uint64_t hash = RowHash(Extents, row);
  if (ExtentInside(row)) {
    // First block and count are each 1 to 45, so the extent ends by block 90, inside even the
    // smallest grown area.
    const std::uint32_t first = 1 + row % (InsideBlocks / 2);
    return {first, 1 + static_cast<std::uint32_t>(hash % (InsideBlocks / 2))};
  }
  return {grownAreaEnd_ + shape_.shiftBlocks + (row % (1u << 20)) * 8, 1 + static_cast<std::uint32_t>(hash % 64)};
}

testing::CacheBuilder SyntheticCache::HeaderOnly() const {
  testing::CacheBuilder cache;
  cache.capacityBytes = CapacityBytes;
  cache.indexAreaBytes = IndexAreaBytes;
  cache.blockSize = BlockSize;
  cache.saveCount = 7;
  // The rows are not in this builder when Write takes its header, so the counts must be given
  // outright.
  cache.entryCountOverride = shape_.entries;
  cache.extentCountOverride = shape_.extents;
  return cache;
}

testing::CacheBuilder SyntheticCache::Builder() const {
  testing::CacheBuilder cache = HeaderOnly();
  for (std::uint32_t row = 0; row < shape_.entries; ++row) {
    testing::BuilderEntry entry = Record(row);
    entry.name = Name(row);
    cache.entries.push_back(std::move(entry));
  }
  for (std::uint32_t row = 0; row < shape_.extents; ++row) cache.extents.push_back(Extent(row));
  for (std::uint64_t offset = 0; offset < shape_.trailingBytes; ++offset) {
    cache.trailingData.push_back(TrailingByte(offset));
  }
  cache.withEntryData = !dataLengths_.empty();
  return cache;
}

bool SyntheticCache::Write(CacheOutput& output) const {
  Encoder out(output);
  testing::ByteSink& fields = out.Fields();
  for (std::uint8_t byte : HeaderOnly().HeaderBytes()) fields.U8(byte);
  for (std::uint32_t row = 0; row < shape_.entries; ++row, out.Next()) fields.U32(Record(row).leadWord);
  for (std::uint32_t row = 0; row < shape_.entries; ++row, out.Next()) {
    const testing::BuilderEntry entry = Record(row);
    fields.U64(entry.preserved);
    fields.U32(entry.trimmedWords[0]);
    fields.U32(entry.trimmedWords[1]);
    fields.U32(entry.byteLength);
    fields.U32(entry.firstBlock);
  }
  for (std::uint32_t row = 0; row < shape_.extents; ++row, out.Next()) {
    const testing::BuilderExtent extent = Extent(row);
    fields.U32(extent.firstBlock);
    fields.U32(extent.blockCount);
  }
  for (std::uint32_t row = 0; row < shape_.entries; ++row, out.Next()) {
    const std::u16string name = Name(row);
    fields.U16(static_cast<std::uint16_t>(name.size()));
    for (char16_t unit : name) fields.U16(unit);
  }
  for (std::uint32_t row = 0; row < shape_.entries; ++row, out.Next()) fields.U32(Record(row).trailWord);
  for (std::uint64_t offset = 0; offset < shape_.trailingBytes; ++offset, out.Next()) {
    fields.U8(TrailingByte(offset));
  }
  // Entry data in the order it lies, zeros up to where each entry begins.
  std::uint64_t position = indexBytes_ + shape_.trailingBytes;
  for (const std::uint32_t row : dataOrder_) {
    const std::uint64_t start = std::uint64_t{dataBlocks_[row]} * BlockSize;
    // Fills the gap left by rounding to blocks: after 5000 bytes of data, 3192 zeros lead to the
    // next entry. Nothing is padded after the last one, and without entry data dataOrder_ is
    // empty.
    for (; position < start; ++position, out.Next()) fields.U8(0);
    for (std::uint32_t k = 0; k < dataLengths_[row]; ++k, out.Next()) fields.U8(testing::EntryDataByte(row, k));
    position += dataLengths_[row];
  }
  return out.Flush();
}

}  // namespace zentrel::bench
