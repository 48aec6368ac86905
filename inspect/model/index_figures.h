#pragma once

#include <cstdint>
#include <optional>

#include "index/cache_index.h"
#include "index/wide128.h"

namespace zentrel::inspect {

// What the summary tells about a loaded index beyond its header fields. Figures counted in blocks are
// missing when the block size is 0, since nothing then says how many blocks a byte length takes.
struct IndexFigures {
  bool knownVersion = false;  // the tables were read (an index of an unknown version has its header alone)
  bool shortHeader = false;
  std::uint64_t headerBytes = HeaderBytes;  // as stored: 64 for a short header
  std::uint64_t indexBytes = 0;             // the header and the tables as stored, without padding
  std::optional<std::uint64_t> fileBytes;   // when the system can tell

  std::optional<std::uint64_t> indexAreaBlocks;  // the blocks the index area covers, from block 0
  std::optional<std::uint64_t> capacityBlocks;   // the whole blocks that capacityBytes holds

  std::uint64_t entryDataBytes = 0;  // the entries' lengths
  std::optional<std::uint64_t> entryBlocks;
  std::optional<Wide128> entryBlockBytes;
  std::uint64_t extentBlocks = 0;
  std::optional<Wide128> extentBytes;

  // The share of the capacity that the entries' blocks take now, as a save would record it.
  std::optional<std::uint32_t> entryPercent;
};

IndexFigures MeasureIndex(const CacheIndex& index, std::optional<std::uint64_t> fileBytes);

}  // namespace zentrel::inspect
