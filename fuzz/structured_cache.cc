/*
 * Turns a short description into a whole cache file, and converts the description to and from
 * bytes. Parse accepts input of any length, reading absent fixed bytes as zero, and Encode writes
 * the form that Parse reads. Expand first settles each name's length so that it can size the file
 * exactly, then fills header and tables in file order from one generator, and last applies the
 * short header, the cut and the trailing data. The same description gives the same file, as long
 * as the order of the draws is unchanged.
 */
#include "fuzz/structured_cache.h"

#include <algorithm>

namespace zentrel::fuzzing {
namespace {

// One flag byte, two row counts of 2, a seed of 4, a block range of 2, then cutBytes and the shape
// count: 13.
constexpr std::size_t FixedBytes = 13;
constexpr std::size_t ShapeBytes = 3;
constexpr std::size_t MaxShapes = 16;

// SplitMix64: cheap, and every seed gives a different, well-mixed stream.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  // The bound must be from 1 to 2^32: zero would divide by zero, and a larger one could lose bits
  // in the cast.
  std::uint32_t Below(std::uint64_t bound) { return static_cast<std::uint32_t>(Next() % bound); }

 private:
  std::uint64_t state_;
};

void Append16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Append16(out, value & 0xFFFF);
  Append16(out, value >> 16);
}

// Writes little-endian numbers into a file sized beforehand: megabytes of rows, a byte each through
// push_back, would cost more than the load and the save that the file is for.
class FileWriter {
 public:
  // Nothing here checks for the end of the file, so the size Expand computes must cover every
  // number it writes.
  explicit FileWriter(std::uint8_t* at) : at_(at) {}
  void Put16(std::uint32_t value) {
    at_[0] = static_cast<std::uint8_t>(value);
    at_[1] = static_cast<std::uint8_t>(value >> 8);
    at_ += 2;
  }
  void Put32(std::uint32_t value) {
    Put16(value & 0xFFFF);
    Put16(value >> 16);
  }

 private:
  std::uint8_t* at_;
};

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

StructuredCache StructuredCache::Parse(const std::uint8_t* data, std::size_t size) {
  std::uint8_t fixed[FixedBytes] = {};
  std::copy(data, data + std::min(size, FixedBytes), fixed);
  StructuredCache cache;
  cache.shortHeader = (fixed[0] & 1) != 0;
  cache.cutEnd = (fixed[0] & 2) != 0;
  cache.trailingData = (fixed[0] & 4) != 0;
  cache.entryRows = static_cast<std::uint16_t>(fixed[1] | fixed[2] << 8);
  cache.extentRows = static_cast<std::uint16_t>(fixed[3] | fixed[4] << 8);
  cache.seed = fixed[5] | fixed[6] << 8 | fixed[7] << 16 | static_cast<std::uint32_t>(fixed[8]) << 24;
  cache.blockRange = static_cast<std::uint16_t>(fixed[9] | fixed[10] << 8);
  cache.cutBytes = fixed[11];
  std::size_t at = std::min(size, FixedBytes);
  const std::size_t shapes = std::min<std::size_t>(fixed[12], MaxShapes);
  // A shape cut off by the end of the input is not read as one; its one or two bytes fall to
  // headerXor, as do the bytes of shapes past the sixteenth.
  for (std::size_t i = 0; i < shapes && at + ShapeBytes <= size; ++i, at += ShapeBytes) {
    cache.names.push_back({.units = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8),
                           .endsInNul = (data[at + 2] & 1) != 0,
                           .nulMidway = (data[at + 2] & 2) != 0});
  }
  cache.headerXor.assign(data + at, data + size);
  return cache;
}

std::vector<std::uint8_t> StructuredCache::Encode() const {
  std::vector<std::uint8_t> out = {
      static_cast<std::uint8_t>((shortHeader ? 1 : 0) | (cutEnd ? 2 : 0) | (trailingData ? 4 : 0))};
  Append16(out, entryRows);
  Append16(out, extentRows);
  Append32(out, seed);
  Append16(out, blockRange);
  out.push_back(cutBytes);
  // Parse takes back at most 16 shapes, so a description with more does not survive the round
  // trip.
  out.push_back(static_cast<std::uint8_t>(names.size()));
  for (const NameShape& shape : names) {
    Append16(out, shape.units);
    out.push_back(static_cast<std::uint8_t>((shape.endsInNul ? 1 : 0) | (shape.nulMidway ? 2 : 0)));
  }
  out.insert(out.end(), headerXor.begin(), headerXor.end());
  return out;
}

std::vector<std::uint8_t> StructuredCache::Expand() const {
  Generator random(seed);
  // Zero stands for 65,536 here, which also keeps a zero bound away from Below.
  const std::uint64_t firstBlocks = blockRange == 0 ? 0x10000 : blockRange;
  constexpr std::uint32_t BlockSize = 4096;

  std::vector<std::uint32_t> nameUnits(entryRows);
  std::uint64_t budget = NameUnitBudget;
  // Each entry row takes 32 bytes outside its name: a lead word of 4, the entry of 24 and a trail
  // word of 4.
  std::uint64_t bytes = 132 + 32 * static_cast<std::uint64_t>(entryRows) + 8 * static_cast<std::uint64_t>(extentRows);
  for (std::uint32_t row = 0; row < entryRows; ++row) {
    const std::uint16_t wanted = names.empty() ? 0 : names[row % names.size()].units;
    // Earlier rows use up the budget first. If all ask for 65,535 units, nine get them, the tenth
    // gets the remaining 10,185 and later rows get none.
    nameUnits[row] = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, budget));
    budget -= nameUnits[row];
    bytes += 2 + 2 * nameUnits[row];
  }

  std::vector<std::uint8_t> file(bytes, 0);
  Put32(file, 0, 0x10017);
  Put32(file, 8, 0x100);  // capacity 2^40 bytes (a u64 at offset 4)
  Put32(file, 16, BlockSize);
  Put32(file, 20, entryRows);
  Put32(file, 24, extentRows);
  // The XOR comes after the defaults so that it alters them, and it starts past the version. Byte
  // 11 lands at offset 15, the top byte of the area, where 0x04 makes 64 MiB. Changed row counts
  // do not change the tables written below, so header and tables may disagree.
  for (std::size_t i = 0; i < headerXor.size() && 4 + i < 132; ++i) file[4 + i] ^= headerXor[i];

  FileWriter out(file.data() + 132);
  for (std::uint32_t row = 0; row < entryRows; ++row) out.Put32(static_cast<std::uint32_t>(random.Next()));
  for (std::uint32_t row = 0; row < entryRows; ++row) {
    for (int word = 0; word < 4; ++word) out.Put32(static_cast<std::uint32_t>(random.Next()));
    // Lengths run from 0 to 65,535 bytes, so an entry spans at most 16 blocks.
    out.Put32(random.Below(16 * BlockSize));  // byte length
    out.Put32(random.Below(firstBlocks));     // first block
  }
  for (std::uint32_t row = 0; row < extentRows; ++row) {
    out.Put32(random.Below(firstBlocks));
    out.Put32(random.Below(32));
  }
  for (std::uint32_t row = 0; row < entryRows; ++row) {
    const NameShape shape = names.empty() ? NameShape{} : names[row % names.size()];
    const std::uint32_t units = nameUnits[row];
    out.Put16(units);
    // Any unit but NUL, surrogates and the high byte included; four units from each number drawn.
    for (std::uint32_t unit = 0; unit < units; unit += 4) {
      // Drawn even when some of the four units become NUL, so a shape's NUL flags do not shift the
      // numbers that follow.
      std::uint64_t drawn = random.Next();
      for (std::uint32_t part = unit; part < unit + 4 && part < units; ++part, drawn >>= 16) {
        // Positions follow the length after the budget cut. Three units with a NUL midway have it
        // at position 1; a name of no units gets none.
        const bool nul = (shape.endsInNul && part == units - 1) || (shape.nulMidway && part == units / 2);
        // A drawn zero becomes 1, so NULs appear only where the shape asks for them.
        out.Put16(nul ? 0 : std::max<std::uint32_t>(drawn & 0xFFFF, 1));
      }
    }
  }
  for (std::uint32_t row = 0; row < entryRows; ++row) out.Put32(static_cast<std::uint32_t>(random.Next()));

  if (shortHeader) {
    // The tables of a short-header index begin at offset 64.
    file.erase(file.begin() + 64, file.begin() + 132);
    Put32(file, 0, 0x10016);
  }
  // The cut is limited to the file's size, so a 64-byte file with cutBytes of 100 ends up empty.
  if (cutEnd) file.resize(file.size() - std::min<std::size_t>(cutBytes, file.size()));
  if (trailingData) {
    // A file of 64 bytes grows to 1,024, and one of exactly 512 to 1,536. After a cut, these
    // random bytes also take the place of the missing tail.
    const std::size_t end = (file.size() / 512 + 2) * 512;
    while (file.size() < end) file.push_back(static_cast<std::uint8_t>(random.Next()));
  }
  return file;
}

}  // namespace zentrel::fuzzing
