#pragma once

#include <cstddef>
#include <cstdint>

namespace zentrel {

// The layout of a cache's index, at the start of a cache file and of an extracted index file alike. All
// multi-byte fields are little-endian (coding.h). From offset 0, with no gaps:
//
//   header      HeaderBytes (ShortHeaderBytes for IndexVersionShort)
//   leadWords   one u32 per entry                        only when there are entries
//   entries     one EntryRecordBytes record per entry    only when there are entries
//   extents     one ExtentRecordBytes record per extent  only when there are extents
//   names       per entry: a u16 unit count k, then k UTF-16 units (the terminating NUL among them)
//   trailWords  one u32 per entry                        only when there are entries
//
// and, in a file the store wrote, padding up to the next whole sector.

// Every transfer moves whole sectors, and an index file's length is a whole number of them.
inline constexpr std::uint32_t SectorSize = 512;
// The one buffer through which every byte of a load or a save passes.
inline constexpr std::int32_t TransferBufferBytes = 0x80000;

inline constexpr std::uint32_t IndexVersionCurrent = 0x10017;
// An older index whose header is only the first ShortHeaderBytes of the current one; its tables follow it.
inline constexpr std::uint32_t IndexVersionShort = 0x10016;

// The version is two 16-bit halves: the upper is the format's family, the lower its revision within the
// family. Every revision of the family keeps the header's first fields where the known ones have them;
// only the known revisions are read.
inline constexpr std::uint32_t IndexFamily = 1;
constexpr bool IsOfTheFamily(std::uint32_t version) { return version >> 16 == IndexFamily; }
constexpr bool IsKnownVersion(std::uint32_t version) {
  return version == IndexVersionCurrent || version == IndexVersionShort;
}

inline constexpr std::int32_t HeaderBytes = 132;
inline constexpr std::int32_t ShortHeaderBytes = 64;

// Where the header's fields stand. Every other header byte is carried through as it was read.
namespace header_offset {
inline constexpr std::size_t Version = 0;          // u32
inline constexpr std::size_t CapacityBytes = 4;    // u64: the denominator of the usage figure
inline constexpr std::size_t IndexAreaBytes = 12;  // u32: bytes reserved for the index at the start of the cache
inline constexpr std::size_t BlockSize = 16;       // u32
inline constexpr std::size_t EntryCount = 20;      // u32: rows of leadWords, entries, names and trailWords
inline constexpr std::size_t ExtentCount = 24;     // u32: rows of extents
inline constexpr std::size_t Flags = 36;           // u32
inline constexpr std::size_t SaveCount = 44;       // u32: counted up by every save
inline constexpr std::size_t UsagePercent = 48;    // u32: as the last save computed it
}  // namespace header_offset

// Set on disk while a save is under way; cleared by the last write of a save that finished. Other flag
// bits are carried through.
inline constexpr std::uint32_t FlagSaveInProgress = 2;

inline constexpr std::size_t LeadWordBytes = 4;
inline constexpr std::size_t EntryRecordBytes = 24;  // 8 bytes carried through, two u32 cleared on trim,
                                                     // byteLength, firstBlock
inline constexpr std::size_t ExtentRecordBytes = 8;  // firstBlock, blockCount
inline constexpr std::size_t NameCountBytes = 2;
inline constexpr std::size_t TrailWordBytes = 4;

// A name's unit count is a u16.
inline constexpr std::size_t MaxNameUnits = 0xFFFF;

// When an index outgrows its area, the area grows to the index's size plus this many blocks.
inline constexpr std::uint64_t GrowthBlocks = 100;

// The whole blocks that `bytes` occupy; `blockSize` must not be 0. Exact in 64 bits for 32-bit figures.
constexpr std::uint64_t BlocksFor(std::uint64_t bytes, std::uint64_t blockSize) {
  return (bytes + blockSize - 1) / blockSize;
}

constexpr std::uint64_t RoundUpToSector(std::uint64_t bytes) {
  return (bytes + SectorSize - 1) / SectorSize * SectorSize;
}

}  // namespace zentrel
