#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrel::testing {

// Appends little-endian fields to a byte vector.
class ByteSink {
 public:
  explicit ByteSink(std::vector<std::uint8_t>& out) : out_(out) {}
  void U8(std::uint8_t value) { out_.push_back(value); }
  void U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value));
    U8(static_cast<std::uint8_t>(value >> 8));
  }
  void U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value));
    U16(static_cast<std::uint16_t>(value >> 16));
  }
  void U64(std::uint64_t value) {
    U32(static_cast<std::uint32_t>(value));
    U32(static_cast<std::uint32_t>(value >> 32));
  }
  void Pattern(std::size_t offset, std::size_t count, bool patterned) {
    for (std::size_t i = 0; i < count; ++i) U8(patterned ? static_cast<std::uint8_t>(0xA0 ^ (offset + i)) : 0);
  }

 private:
  std::vector<std::uint8_t>& out_;
};

// Composes index and cache bytes field by field, byte by byte, without the store's types or code, so that
// what the store reads and writes is checked against an independent account of the format.
struct BuilderEntry {
  std::uint32_t leadWord = 0;
  std::uint64_t preserved = 0;                  // bytes 0-7 of the record
  std::array<std::uint32_t, 2> trimmedWords{};  // bytes 8-15, cleared when a save shortens the entry
  std::uint32_t byteLength = 0;
  std::uint32_t firstBlock = 0;
  std::u16string name;  // the units exactly as stored, any terminating NUL included
  std::uint32_t trailWord = 0;
};

struct BuilderExtent {
  std::uint32_t firstBlock = 0;
  std::uint32_t blockCount = 0;
};

class CacheBuilder {
 public:
  CacheBuilder();

  std::uint32_t version = 0x10017;
  std::uint64_t capacityBytes = 64ull << 20;
  std::uint32_t indexAreaBytes = 1 << 20;
  std::uint32_t blockSize = 4096;
  std::uint32_t flags = 0;
  std::uint32_t saveCount = 0;
  std::uint32_t usagePercent = 0;
  std::vector<BuilderEntry> entries;
  std::vector<BuilderExtent> extents;

  // Counts to state in the header instead of the table sizes.
  std::optional<std::uint32_t> entryCountOverride;
  std::optional<std::uint32_t> extentCountOverride;

  // The uninterpreted header bytes (28-35, 40-43, 52-131) get this recognisable pattern unless cleared.
  bool patternedHeader = true;

  // Only the first 64 header bytes are written (a short-header index when `version` says so).
  bool shortHeader = false;

  // Bytes after the index, standing for the cache's data.
  std::vector<std::uint8_t> trailingData;

  // Pads the index with zeros to a whole number of 512-byte sectors, as a saved index is.
  bool padToSector = false;

  // Puts real data behind the entries: each entry's `byteLength` bytes from block `firstBlock` on hold
  // EntryDataByte(row, k), the file growing as far as the last of them reaches (zeros in between). Data that
  // would fall on the index or `trailingData` is left out, and where entries overlap the later row wins.
  bool withEntryData = false;
  // Cuts the file to this many bytes at the end, for data that runs past the end of the file (data beyond
  // it is never composed, so an entry may lie far beyond).
  std::optional<std::size_t> truncateTo;

  std::vector<std::uint8_t> Bytes() const;

  // The header alone, 132 bytes, as Bytes() writes it.
  std::vector<std::uint8_t> HeaderBytes() const;

 private:
  void AddEntryData(std::vector<std::uint8_t>& out) const;
};

// Byte `k` of entry `row`'s data in a cache built withEntryData: a pattern of its own for every entry.
inline std::uint8_t EntryDataByte(std::size_t row, std::uint64_t k) {
  return static_cast<std::uint8_t>(k * 131 + row * 29 + (k >> 9) + 1);
}

// The flags word of the header at the start of `index` (which holds at least 40 bytes), read byte by byte.
std::uint32_t FlagsOnDisk(const std::vector<std::uint8_t>& index);

// A name as stored: `text` followed by one NUL unit.
std::u16string StoredName(std::u16string_view text);

// The sample cache kept in the repository: a few entries with names, a few extents, an index area too
// small for the index (so a save grows it and trims the entry inside it), and some cache data after the
// index.
CacheBuilder SampleCache();

// The sample cache's index after one save, composed by hand: the area grown to 413,696 bytes, the entry
// inside it gone, the one straddling it shortened, the extents trimmed alike, the counters refreshed.
CacheBuilder SavedSampleCache();

// An index of `count` entries with one short name each and no extents: a large count spans several buffer
// loads. The entries lie at blocks 7 on, inside the default index area.
CacheBuilder ManyEntries(std::size_t count);

// An index of exactly `bytes` bytes whose area (64 MiB) needs no growth, so that a save keeps every row and
// the layout: entries with names of `nameUnits` units (NUL included), then extents for the rest. Throws
// when the figures do not add up (the bytes after the header must be a whole number of entry rows of that
// name length, as many as fit, and then of 8-byte extents).
CacheBuilder IndexOfSize(std::size_t bytes, std::size_t nameUnits);

}  // namespace zentrel::testing
