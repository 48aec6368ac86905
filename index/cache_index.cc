/*
 * Gives access to header fields held as raw bytes, and answers the size and validity questions
 * that the load and save steps depend on.
 */
#include "index/cache_index.h"

#include "index/coding.h"

namespace zentrel {

std::uint64_t IndexHeader::capacityBytes() const { return DecodeFixed64(bytes.data() + header_offset::CapacityBytes); }

void IndexHeader::setCapacityBytes(std::uint64_t value) {
  EncodeFixed64(bytes.data() + header_offset::CapacityBytes, value);
}

std::uint32_t IndexHeader::Get32(std::size_t offset) const { return DecodeFixed32(bytes.data() + offset); }

void IndexHeader::Set32(std::size_t offset, std::uint32_t value) { EncodeFixed32(bytes.data() + offset, value); }

CacheIndex CacheIndex::Clone() const {
  CacheIndex copy;
  copy.header = header;
  // Without this flag the copy's StoredBytes would count 132 header bytes instead of 64.
  copy.loadedShortHeader = loadedShortHeader;
  copy.leadWords = leadWords;
  copy.entries = entries;
  copy.extents = extents;
  copy.names = names.Clone();
  copy.trailWords = trailWords;
  return copy;
}

// ReserveIndexArea indexes all four tables by entry row, so a shorter one would be overrun;
// extents have their own count.
bool CacheIndex::HasConsistentTables() const {
  return leadWords.size() == entries.size() && names.size() == leadWords.size() &&
         trailWords.size() == leadWords.size();
}

std::uint64_t CacheIndex::StoredBytes() const {
  // The version field cannot decide this, since Load overwrites it with IndexVersionCurrent.
  std::uint64_t bytes = loadedShortHeader ? ShortHeaderBytes : HeaderBytes;
  bytes += LeadWordBytes * leadWords.size() + EntryRecordBytes * entries.size() + ExtentRecordBytes * extents.size() +
           names.StoredBytes() + TrailWordBytes * trailWords.size();
  return bytes;
}

// UsagePercentOf divides by the capacity and BlocksFor by the block size, so neither may be zero.
bool CacheIndex::HasUsableGeometry() const { return header.blockSize() != 0 && header.capacityBytes() != 0; }

}  // namespace zentrel
