#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrel::reference {

// A second, independent account of how an index is loaded and saved, for the fuzz target to hold the
// store against. It follows the algorithms step by step on plain byte arrays, with the transfer buffer
// simulated byte for byte, and does every size and block figure in exact arithmetic (as the store does,
// rather than in wrapping 32-bit words). Nothing here is shared with the store.
struct Index {
  std::array<std::uint8_t, 132> header{};
  std::vector<std::uint32_t> leadWords;
  std::vector<std::array<std::uint8_t, 24>> entries;
  std::vector<std::array<std::uint8_t, 8>> extents;
  std::vector<std::u16string> names;  // the units as stored, a terminating NUL included
  std::vector<std::uint32_t> trailWords;
};

std::uint32_t Get32(const std::uint8_t* at);
void Put32(std::uint8_t* at, std::uint32_t value);

// The index that a load of `file` from its start gives, or nothing when the load fails.
std::optional<Index> Load(const std::vector<std::uint8_t>& file);

// What a save does to `index` before and while writing: the header flagged and counted, the area grown
// and the rows it covers trimmed, the usage and counts refreshed, the flag cleared at the end, and every
// name written up to and including its first NUL. Nothing when the save must refuse the index: a zero
// block size or capacity, or a grown area or usage figure too large for its 32-bit header field.
std::optional<Index> Saved(Index index);

// The index in its file layout, without padding.
std::vector<std::uint8_t> Bytes(const Index& index);

}  // namespace zentrel::reference
