/*
 * Turns a CacheBuilder's fields into file bytes and supplies filled builders for tests. Bytes()
 * takes the header from HeaderBytes(), appends the tables column by column, and then applies
 * padding, trailing data, entry data and the final cut in that order. Composing leaves the builder
 * unchanged, so a test can adjust a field and compose again.
 */
#include "tests/support/cache_builder.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace zentrel::testing {

CacheBuilder::CacheBuilder() = default;

std::vector<std::uint8_t> CacheBuilder::HeaderBytes() const {
  std::vector<std::uint8_t> out;
  ByteSink sink(out);
  sink.U32(version);
  sink.U64(capacityBytes);
  sink.U32(indexAreaBytes);
  sink.U32(blockSize);
  // An override changes only the stated count; Bytes() still writes every row, so header and
  // tables can disagree.
  sink.U32(entryCountOverride.value_or(static_cast<std::uint32_t>(entries.size())));
  sink.U32(extentCountOverride.value_or(static_cast<std::uint32_t>(extents.size())));
  sink.Pattern(28, 8, patternedHeader);
  sink.U32(flags);
  sink.Pattern(40, 4, patternedHeader);
  sink.U32(saveCount);
  sink.U32(usagePercent);
  sink.Pattern(52, 80, patternedHeader);
  return out;
}

void CacheBuilder::AddEntryData(std::vector<std::uint8_t>& out) const {
  const std::size_t reserved = out.size();
  for (std::size_t row = 0; row < entries.size(); ++row) {
    // Blocks count from the start of the file, index included: block 100 of 4096 bytes starts at
    // offset 409,600.
    const std::uint64_t start = std::uint64_t{entries[row].firstBlock} * blockSize;
    const std::uint64_t end = std::min<std::uint64_t>(start + entries[row].byteLength, truncateTo.value_or(SIZE_MAX));
    if (end > out.size()) out.resize(end, 0);
    // Bytes below `reserved` are skipped, yet `at - start` still counts from the entry's own
    // start, so the remaining bytes keep their place in the pattern.
    for (std::uint64_t at = std::max<std::uint64_t>(start, reserved); at < end; ++at) {
      out[at] = EntryDataByte(row, at - start);
    }
  }
}

std::vector<std::uint8_t> CacheBuilder::Bytes() const {
  std::vector<std::uint8_t> out = HeaderBytes();
  // This must come before the tables, which then follow at offset 64 instead of 132.
  if (shortHeader) out.resize(64);
  ByteSink sink(out);
  for (const auto& entry : entries) sink.U32(entry.leadWord);
  for (const auto& entry : entries) {
    sink.U64(entry.preserved);
    sink.U32(entry.trimmedWords[0]);
    sink.U32(entry.trimmedWords[1]);
    sink.U32(entry.byteLength);
    sink.U32(entry.firstBlock);
  }
  for (const auto& extent : extents) {
    sink.U32(extent.firstBlock);
    sink.U32(extent.blockCount);
  }
  for (const auto& entry : entries) {
    sink.U16(static_cast<std::uint16_t>(entry.name.size()));
    for (char16_t unit : entry.name) sink.U16(unit);
  }
  for (const auto& entry : entries) sink.U32(entry.trailWord);
  // Rounds up to a sector: 1000 bytes become 1024, while 1024 stay as they are.
  if (padToSector) out.resize((out.size() + 511) / 512 * 512, 0);
  out.insert(out.end(), trailingData.begin(), trailingData.end());
  if (withEntryData) AddEntryData(out);
  if (truncateTo && *truncateTo < out.size()) out.resize(*truncateTo);
  return out;
}

std::uint32_t FlagsOnDisk(const std::vector<std::uint8_t>& index) {
  // The cast keeps a top byte of 0x80 or more from being shifted into the sign bit of an int.
  return index[36] | index[37] << 8 | index[38] << 16 | static_cast<std::uint32_t>(index[39]) << 24;
}

std::u16string StoredName(std::u16string_view text) {
  std::u16string name(text);
  name.push_back(u'\0');
  return name;
}

CacheBuilder SampleCache() {
  CacheBuilder cache;
  cache.capacityBytes = 2ull << 20;
  cache.indexAreaBytes = 2048;  // too small: a save grows it to 413,696 bytes, blocks 0-100
  cache.blockSize = 4096;
  cache.saveCount = 41;
  cache.usagePercent = 3;
  cache.entries = {
      {0x11, 0x0102030405060708, {0xAAAA0001, 0xBBBB0001}, 10000, 1, StoredName(u"readme.txt"), 0x21},
      {0x12, 0x1112131415161718, {0xAAAA0002, 0xBBBB0002}, 16384, 100, StoredName(u"photos/cat.jpg"), 0x22},
      {0x13, 0x2122232425262728, {0xAAAA0003, 0xBBBB0003}, 4096, 200, StoredName(u"notes.md"), 0x23},
      {0x14,
       0x3132333435363738,
       {0xAAAA0004, 0xBBBB0004},
       123456,
       300,
       StoredName(u"m\u00fcsic/\u6771\u4eac.ogg"),
       0x24},
  };
  // With blocks 0-100 as the grown area, these are one extent inside it (5-7), one straddling its
  // end (99-103) and one beyond it (400-409).
  cache.extents = {{5, 3}, {99, 5}, {400, 10}};
  for (int i = 0; i < 1536; ++i) cache.trailingData.push_back(static_cast<std::uint8_t>(i * 7));
  return cache;
}

CacheBuilder SavedSampleCache() {
  CacheBuilder saved = SampleCache();
  saved.trailingData.clear();
  saved.padToSector = true;
  saved.indexAreaBytes = 413696;  // B = 101
  saved.saveCount += 1;
  saved.usagePercent = 6;  // 3 + 1 + 31 blocks of 4096 bytes in 2 MiB
  // Erasing comes first, so entries[0] below is the row that held blocks 100-103. Losing block 100
  // leaves 101-103, which is 3 * 4096 = 12288 bytes.
  saved.entries.erase(saved.entries.begin());
  saved.entries[0].firstBlock = 101;
  saved.entries[0].byteLength = 12288;
  saved.entries[0].trimmedWords = {0, 0};
  saved.extents = {{101, 3}, {400, 10}};
  return saved;
}

CacheBuilder ManyEntries(std::size_t count) {
  CacheBuilder cache;
  for (std::size_t i = 0; i < count; ++i) {
    const auto n = static_cast<std::uint32_t>(i);
    cache.entries.push_back({n, n * 3ull, {n, n}, n * 5, n + 7, StoredName(u"entry name"), ~n});
  }
  return cache;
}

CacheBuilder IndexOfSize(std::size_t bytes, std::size_t nameUnits) {
  constexpr std::size_t HeaderBytes = 132, EntryRowBytes = 34, ExtentRowBytes = 8;
  CacheBuilder cache;
  cache.indexAreaBytes = 64 << 20;
  std::size_t size = HeaderBytes;
  std::uint32_t n = 0;
  // Entry rows are added while another fits, and extents fill the rest. For 512 bytes and 9 name
  // units, a row takes 34 + 18 = 52 bytes: 132 + 7 * 52 = 496, then two extents reach 512.
  // `nameUnits` must be at least 1, since the NUL counts.
  while (size + EntryRowBytes + 2 * nameUnits <= bytes) {
    const std::u16string name(nameUnits - 1, static_cast<char16_t>(u'a' + n % 26));
    // Block 20000 lies beyond the 16,384 blocks of the 64 MiB area, so no entry overlaps it.
    cache.entries.push_back({n, n, {n, n}, 4096, 20000 + n, name + u'\0', ~n});
    size += EntryRowBytes + 2 * nameUnits;
    ++n;
  }
  while (size + ExtentRowBytes <= bytes) {
    cache.extents.push_back({n, n});
    size += ExtentRowBytes;
    ++n;
  }
  if (size != bytes) throw std::invalid_argument("IndexOfSize: choose sizes that add up");
  return cache;
}

}  // namespace zentrel::testing
