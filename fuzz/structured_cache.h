#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentrel::fuzzing {

// A cache file described in a few bytes, for indexes far larger than an input can be: tens of thousands of
// rows and names of up to 65,535 units, so that loads and saves run through several transfer buffers and
// names straddle their boundaries. The layout of the description (all numbers little-endian):
//
//   byte 0       bit 0: a short (64-byte) header; bit 1: the file ends `cutBytes` before the index does;
//                bit 2: the index is followed by cache data up to the next whole sector and one more
//   bytes 1-2    entry rows
//   bytes 3-4    extent rows
//   bytes 5-8    the seed of the generator that fills the rows and the names' units
//   bytes 9-10   first blocks fall below this many blocks (0: 65,536), so that a grown area trims rows
//   byte 11      cutBytes
//   byte 12      the number of name shapes that follow (at most 16), given to the rows in turn
//   3 bytes each a name shape: its units (u16), then bit 0: the last unit is a NUL; bit 1: a NUL midway
//   the rest     XORed into the header from offset 4 on (capacity, area, block size, counts, flags, ...),
//                over a header that saves soundly: 4,096-byte blocks, 2^40 bytes of capacity, no area yet
//
// The names together hold at most NameUnitBudget units (1.2 MB, room for nine names of the most units);
// the rows beyond it get shorter names or empty ones.
inline constexpr std::uint64_t NameUnitBudget = 600'000;

struct NameShape {
  std::uint16_t units = 0;
  bool endsInNul = false;
  bool nulMidway = false;
};

struct StructuredCache {
  bool shortHeader = false;
  bool cutEnd = false;
  bool trailingData = false;
  std::uint16_t entryRows = 0;
  std::uint16_t extentRows = 0;
  std::uint32_t seed = 0;
  std::uint16_t blockRange = 0;
  std::uint8_t cutBytes = 0;
  std::vector<NameShape> names;
  std::vector<std::uint8_t> headerXor;

  static StructuredCache Parse(const std::uint8_t* data, std::size_t size);
  std::vector<std::uint8_t> Encode() const;

  // The cache file described.
  std::vector<std::uint8_t> Expand() const;
};

}  // namespace zentrel::fuzzing
