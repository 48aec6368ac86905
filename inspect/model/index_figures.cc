#include "inspect/model/index_figures.h"

#include "index/block_counter.h"
#include "inspect/model/block_ranges.h"

namespace zentrel::inspect {

IndexFigures MeasureIndex(const CacheIndex& index, std::optional<std::uint64_t> fileBytes) {
  const IndexHeader& header = index.header;
  IndexFigures figures;
  figures.knownVersion = header.version() == IndexVersionCurrent;
  figures.shortHeader = index.loadedShortHeader;
  figures.headerBytes = index.loadedShortHeader ? ShortHeaderBytes : HeaderBytes;
  figures.fileBytes = fileBytes;

  figures.indexBytes = index.StoredBytes();

  for (const EntryRecord& entry : index.entries) figures.entryDataBytes += entry.byteLength;
  for (const BlockExtent& extent : index.extents) figures.extentBlocks += extent.blockCount;

  const std::uint32_t blockSize = header.blockSize();
  if (blockSize != 0) {
    figures.indexAreaBlocks = BlocksFor(header.indexAreaBytes(), blockSize);
    figures.capacityBlocks = header.capacityBytes() / blockSize;
    const BlockCounter blocks(blockSize);
    std::uint64_t entryBlocks = 0;
    for (const EntryRecord& entry : index.entries) entryBlocks += blocks.BlocksFor(entry.byteLength);
    figures.entryBlocks = entryBlocks;
    figures.entryBlockBytes = static_cast<Wide128>(entryBlocks) * blockSize;
    figures.extentBytes = static_cast<Wide128>(figures.extentBlocks) * blockSize;
  }
  // The tables of an unknown version were not read: their figures would describe nothing.
  if (figures.knownVersion) figures.entryPercent = index.ComputeUsagePercent();
  return figures;
}

}  // namespace zentrel::inspect
