/*
 * Computes the index a save must leave behind, then flattens an index to bytes. Saved works on its
 * own copy: it sizes the index, lets Trim drop or shorten rows when the area has to grow, and only
 * then derives usage and counts from the rows that remain. Written settles the names last. Bytes
 * is separate and writes whatever header and tables it is given, so the counts in the header must
 * already match the tables.
 */
#include <algorithm>

#include "fuzz/reference_index.h"

namespace zentrel::reference {
namespace {

// Block count times 100 times block size can pass 64 bits, since each of the last two block
// figures alone can near 2^32.
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t Max32 = 0xFFFFFFFF;
constexpr std::uint32_t SaveInProgress = 2;

std::uint64_t Get64(const std::uint8_t* at) { return Get32(at) | static_cast<std::uint64_t>(Get32(at + 4)) << 32; }

// Rounds up: 4,097 bytes in 4,096-byte blocks give 2, and 0 bytes give 0. The block size must not
// be zero, which Saved checks before its first call.
std::uint64_t Blocks(std::uint64_t bytes, std::uint64_t blockSize) { return (bytes + blockSize - 1) / blockSize; }

// The units a save writes for a name: those before its first NUL and that NUL; a name with no NUL gains
// one unless it already has the 65,535 units that its count can hold.
std::u16string Written(const std::u16string& name) {
  const std::size_t nul = name.find(u'\0');
  if (nul != std::u16string::npos) return name.substr(0, nul + 1);
  // A full name stays as it is because one more unit would wrap its 16-bit count to 0; 65,534
  // units still grow to 65,535.
  return name.size() == 0xFFFF ? name : name + u'\0';
}

// Removes the rows that lie wholly inside the first `boundary` blocks and starts those reaching past it
// at the boundary, keeping the order of the rest.
void Trim(Index& index, std::uint64_t boundary, std::uint64_t blockSize) {
  Index kept;
  for (std::size_t i = 0; i < index.entries.size(); ++i) {
    auto entry = index.entries[i];
    const std::uint64_t first = Get32(entry.data() + 20);
    if (first < boundary) {
      const std::uint64_t end = first + Blocks(Get32(entry.data() + 16), blockSize);
      // Rows of no length that start before the boundary go too, as their end equals their start.
      if (end <= boundary) continue;
      // With 512-byte blocks and boundary 101, an entry at block 100 of 1,024 bytes ends at 102
      // and becomes 512 bytes at 101. At least one block is cut off, so the new length stays below
      // the old one and fits 32 bits.
      Put32(entry.data() + 16, static_cast<std::uint32_t>((end - boundary) * blockSize));
      Put32(entry.data() + 20, static_cast<std::uint32_t>(boundary));
      std::fill(entry.begin() + 8, entry.begin() + 16, 0);
    }
    // Lead word, entry, name and trail word of a row share one position, so all four are kept or
    // dropped together.
    kept.entries.push_back(entry);
    kept.leadWords.push_back(index.leadWords[i]);
    kept.names.push_back(index.names[i]);
    kept.trailWords.push_back(index.trailWords[i]);
  }
  for (auto extent : index.extents) {
    const std::uint64_t first = Get32(extent.data());
    if (first < boundary) {
      // An extent's length is already in blocks: {99, 5} with boundary 101 becomes {101, 3}.
      const std::uint64_t end = first + Get32(extent.data() + 4);
      if (end <= boundary) continue;
      Put32(extent.data(), static_cast<std::uint32_t>(boundary));
      Put32(extent.data() + 4, static_cast<std::uint32_t>(end - boundary));
    }
    kept.extents.push_back(extent);
  }
  index.leadWords = std::move(kept.leadWords);
  index.entries = std::move(kept.entries);
  index.extents = std::move(kept.extents);
  index.names = std::move(kept.names);
  index.trailWords = std::move(kept.trailWords);
}

}  // namespace

std::optional<Index> Saved(Index index) {
  std::uint8_t* const header = index.header.data();
  Put32(header + 36, Get32(header + 36) | SaveInProgress);
  Put32(header + 44, Get32(header + 44) + 1);

  const std::uint64_t blockSize = Get32(header + 16);
  const std::uint64_t capacity = Get64(header + 4);
  if (blockSize == 0 || capacity == 0) return std::nullopt;

  // The estimate counts every name one unit longer than it is held.
  std::uint64_t size = 132 + 4 * index.leadWords.size() + 24 * index.entries.size() + 8 * index.extents.size() +
                       4 * index.trailWords.size();
  for (const auto& name : index.names) size += 2 + 2 * (name.size() + 1);
  std::uint64_t need = Blocks(size, blockSize) * blockSize;
  if (Get32(header + 12) < need) {
    // The 100 spare blocks are added only on growth. A one-block index with 512-byte blocks gets
    // 101 blocks, 51,712 bytes, and 101 is then the trim boundary.
    need += 100 * blockSize;
    if (need > Max32) return std::nullopt;
    Trim(index, Blocks(need, blockSize), blockSize);
    Put32(header + 12, static_cast<std::uint32_t>(need));
  }

  Wide usedBlocks = 0;
  for (const auto& entry : index.entries) usedBlocks += Blocks(Get32(entry.data() + 16), blockSize);
  // Multiplying before dividing keeps the fraction until the end: 10 blocks of 4,096 bytes in a
  // capacity of 1,048,576 give 3.
  const Wide usage = usedBlocks * 100 * blockSize / capacity;
  if (usage > Max32) return std::nullopt;
  Put32(header + 48, static_cast<std::uint32_t>(usage));
  Put32(header + 20, static_cast<std::uint32_t>(index.entries.size()));
  Put32(header + 24, static_cast<std::uint32_t>(index.extents.size()));

  Put32(header + 36, Get32(header + 36) & ~SaveInProgress);
  // A NUL added here still fits the area, because the estimate allowed one extra unit for each
  // name.
  for (auto& name : index.names) name = Written(name);
  return index;
}

std::vector<std::uint8_t> Bytes(const Index& index) {
  std::vector<std::uint8_t> out(index.header.begin(), index.header.end());
  const auto word = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  for (std::uint32_t lead : index.leadWords) word(lead);
  for (const auto& entry : index.entries) out.insert(out.end(), entry.begin(), entry.end());
  for (const auto& extent : index.extents) out.insert(out.end(), extent.begin(), extent.end());
  for (const auto& name : index.names) {
    // The count is in units, not bytes, and a name must not exceed 65,535 of them. Six units take
    // 14 bytes, count included.
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.push_back(static_cast<std::uint8_t>(name.size() >> 8));
    for (char16_t unit : name) {
      out.push_back(static_cast<std::uint8_t>(unit));
      out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
  }
  for (std::uint32_t trail : index.trailWords) word(trail);
  return out;
}

}  // namespace zentrel::reference
