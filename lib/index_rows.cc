// The header, the rows and an entry's data, as the handle holds them.
#include <algorithm>
#include <cstring>

#include "index/format.h"
#include "lib/index_handle.h"
#include "text/name_text.h"

namespace zentrel::library {
namespace {

// What a handle answers when it holds no index: the reason its open failed, or for a header alone that it
// holds no rows.
zentrel_status NoRows(zentrel_index& index) {
  // Both answers leave words in lastError and so need a handle that can be changed. The calls that
  // take a const handle choose between the same two statuses themselves and leave lastError as it
  // was.
  if (index.opened == ZENTREL_UNKNOWN_VERSION) {
    return Fail(index, ZENTREL_NO_SUCH_ROW, "a header of an unknown version has no rows that the library read");
  }
  return Fail(index, ZENTREL_NOT_LOADED, "the handle's open failed; it holds no index");
}

// A null handle counts as one without rows, so the two count functions answer 0 for it as they do
// for a failed open or a header alone.
bool HoldsRows(const zentrel_index* index) { return index != nullptr && index->opened == ZENTREL_OK; }

// Fills the caller's struct as far as its own size reaches, so that a program built against an earlier
// header, whose struct ends sooner, gets the fields it knows.
template <typename Struct>
void CopyOut(const Struct& full, Struct* out) {
  // The size is bounded both ways: a caller's larger struct gets no more than sizeof(Struct)
  // bytes, and what lies after them stays as the caller left it.
  const std::size_t size = std::min(out->struct_size, sizeof(Struct));
  // The copy starts after the first size_t on both sides, so the caller's struct_size keeps its
  // own value. This needs struct_size to be the first member, and a size of at least
  // sizeof(std::size_t), or the subtraction would wrap. The callers make sure of that with Holds
  // first.
  std::memcpy(reinterpret_cast<unsigned char*>(out) + sizeof(std::size_t),
              reinterpret_cast<const unsigned char*>(&full) + sizeof(std::size_t), size - sizeof(std::size_t));
}

}  // namespace
}  // namespace zentrel::library

using namespace zentrel::library;

extern "C" {

zentrel_status zentrel_get_header(const zentrel_index* index, zentrel_header* header) {
  // A struct that ends right after the version is enough here, since CopyOut fills as much as
  // fits. The row calls below demand their whole struct instead.
  if (index == nullptr || !Holds(header, header ? header->struct_size : 0, offsetof(zentrel_header, version) + 4)) {
    return ZENTREL_INVALID_ARGUMENT;
  }
  // A header of an unknown version is still reported, so that a caller can see which version it
  // met.
  if (index->opened != ZENTREL_OK && index->opened != ZENTREL_UNKNOWN_VERSION) return ZENTREL_NOT_LOADED;
  const zentrel::IndexHeader& stored = index->index.header;
  zentrel_header full{};
  full.struct_size = sizeof full;
  // A short header is the current one in memory; its version as stored is the short one's.
  full.version = index->index.loadedShortHeader ? zentrel::IndexVersionShort : stored.version();
  full.short_header = index->index.loadedShortHeader ? 1 : 0;
  full.capacity_bytes = stored.capacityBytes();
  full.index_area_bytes = stored.indexAreaBytes();
  full.block_size = stored.blockSize();
  full.entry_count = stored.entryCount();
  full.extent_count = stored.extentCount();
  full.flags = stored.flags();
  full.save_count = stored.saveCount();
  full.usage_percent = stored.usagePercent();
  std::memcpy(full.bytes, stored.bytes.data(), sizeof full.bytes);
  // The first four bytes are written again from full.version, lowest byte first, so that they
  // agree with it where a short header is held in memory as the current one. A version of 0x0102
  // would give 02 01 00 00.
  for (int i = 0; i < 4; ++i) full.bytes[i] = static_cast<std::uint8_t>(full.version >> (8 * i));
  CopyOut(full, header);
  return ZENTREL_OK;
}

size_t zentrel_entry_count(const zentrel_index* index) { return HoldsRows(index) ? index->index.entries.size() : 0; }

size_t zentrel_extent_count(const zentrel_index* index) { return HoldsRows(index) ? index->index.extents.size() : 0; }

zentrel_status zentrel_get_entry(zentrel_index* index, size_t row, zentrel_entry* entry) {
  if (index == nullptr || !Holds(entry, entry ? entry->struct_size : 0, sizeof(zentrel_entry))) {
    return ZENTREL_INVALID_ARGUMENT;
  }
  // Turning the name into UTF-8 needs memory, so the body runs inside Answer, which makes a failed
  // allocation a status.
  return Answer(index, [&] {
    if (!HoldsRows(index)) return NoRows(*index);
    const zentrel::CacheIndex& stored = index->index;
    if (row >= stored.entries.size()) return Fail(*index, ZENTREL_NO_SUCH_ROW, "no entry has that row");
    const zentrel::EntryRecord& record = stored.entries[row];
    // names, leadWords and trailWords are read with the same row as entries. The bound above tests
    // entries alone, so the four must stay equally long.
    const std::u16string_view units = stored.names[row];
    zentrel::Utf8Name name = zentrel::NameAsUtf8(zentrel::NameUnits(units));
    // The handle owns the UTF-8 name that the caller gets a pointer to. The next zentrel_get_entry
    // on this handle replaces it and zentrel_close frees it, so a caller that needs the name
    // longer must copy it.
    index->entryName = std::move(name.text);
    const std::uint32_t blockSize = stored.header.blockSize();
    zentrel_entry full{};
    full.struct_size = sizeof full;
    full.first_block = record.firstBlock;
    full.byte_length = record.byteLength;
    // A stored block size of 0 is answered with 0 blocks before BlocksFor could be asked to work
    // with it.
    full.block_count = blockSize == 0 ? 0 : zentrel::BlocksFor(record.byteLength, blockSize);
    full.lead_word = stored.leadWords[row];
    full.trail_word = stored.trailWords[row];
    full.trimmed_words[0] = record.trimmedWords[0];
    full.trimmed_words[1] = record.trimmedWords[1];
    std::memcpy(full.preserved, record.preserved.data(), sizeof full.preserved);
    full.name = index->entryName.c_str();
    full.name_bytes = index->entryName.size();
    // Only name.text was moved from above; name.exact still holds its value.
    full.name_not_utf16 = name.exact ? 0 : 1;
    full.name_terminated = zentrel::IsTerminated(units) ? 1 : 0;
    // The cast below hands out the stored units themselves, not a copy, which works only while
    // both types have the same width.
    static_assert(sizeof(char16_t) == sizeof(std::uint16_t));
    full.raw_name = reinterpret_cast<const std::uint16_t*>(units.data());
    full.raw_name_units = units.size();
    CopyOut(full, entry);
    return ZENTREL_OK;
  });
}

zentrel_status zentrel_get_extent(const zentrel_index* index, size_t row, zentrel_extent* extent) {
  if (index == nullptr || !Holds(extent, extent ? extent->struct_size : 0, sizeof(zentrel_extent))) {
    return ZENTREL_INVALID_ARGUMENT;
  }
  // The handle is const here, so a failure is told by the status alone, without words in
  // lastError.
  if (!HoldsRows(index)) return index->opened == ZENTREL_UNKNOWN_VERSION ? ZENTREL_NO_SUCH_ROW : ZENTREL_NOT_LOADED;
  if (row >= index->index.extents.size()) return ZENTREL_NO_SUCH_ROW;
  extent->first_block = index->index.extents[row].firstBlock;
  extent->block_count = index->index.extents[row].blockCount;
  return ZENTREL_OK;
}

zentrel_status zentrel_usage_percent(const zentrel_index* index, std::uint32_t* percent) {
  if (index == nullptr || percent == nullptr) return ZENTREL_INVALID_ARGUMENT;
  if (!HoldsRows(index)) return index->opened == ZENTREL_UNKNOWN_VERSION ? ZENTREL_NO_SUCH_ROW : ZENTREL_NOT_LOADED;
  const std::optional<std::uint32_t> figure = index->index.ComputeUsagePercent();
  // With no figure to give, *percent is left untouched.
  if (!figure) return ZENTREL_SAVE_REFUSED;
  *percent = *figure;
  return ZENTREL_OK;
}

zentrel_status zentrel_read_entry_data(zentrel_index* index, size_t row, std::uint64_t offset, void* buffer,
                                       size_t count) {
  // A null buffer is accepted for a count of 0, which still has its row and range checked below.
  if (index == nullptr || (buffer == nullptr && count != 0)) return ZENTREL_INVALID_ARGUMENT;
  return Answer(index, [&] {
    if (!HoldsRows(index)) return NoRows(*index);
    const zentrel::CacheIndex& stored = index->index;
    if (row >= stored.entries.size()) return Fail(*index, ZENTREL_NO_SUCH_ROW, "no entry has that row");
    const zentrel::EntryRecord& record = stored.entries[row];
    // Testing offset first keeps the subtraction from wrapping, and offset + count, which could
    // wrap, is never formed. For an entry of 100 bytes and an offset of 90, a count of 10 passes
    // and 11 fails.
    if (offset > record.byteLength || count > record.byteLength - offset) {
      return Fail(*index, ZENTREL_NO_SUCH_ROW,
                  "the range goes beyond the entry's " + std::to_string(record.byteLength) + " bytes");
    }
    // This comes before the tests of block size and seeking, so an empty range succeeds even on a
    // file that cannot seek.
    if (count == 0) return ZENTREL_OK;
    // The block size is held in 64 bits so that the product below is worked out in 64 bits too:
    // block 0x100000 of 4096 bytes starts at 2^32, which 32 bits cannot hold.
    const std::uint64_t blockSize = stored.header.blockSize();
    if (blockSize == 0) {
      return Fail(*index, ZENTREL_READ_FAILED, "the block size is 0, so no entry's data has a place in the file");
    }
    if (!index->canSeek) return Fail(*index, ZENTREL_READ_FAILED, "the file cannot seek to an entry's data");
    // 32 by 32 bits, plus less than 2^32: no wrap in 64 bits.
    const std::uint64_t start = record.firstBlock * blockSize + offset;
    // When the file's size is not known, this test is skipped and the read loop finds the end
    // itself.
    if (index->fileBytes && (start > *index->fileBytes || count > *index->fileBytes - start)) {
      return Fail(*index, ZENTREL_FILE_TOO_SHORT, "the file ends before the entry's data does");
    }
    zentrel::File& file = *index->file;
    if (!file.Seek(start)) return Fail(*index, ZENTREL_READ_FAILED, "a seek failed: " + file.LastError());
    auto* at = static_cast<std::uint8_t*>(buffer);
    // Read may move fewer bytes than asked, so done advances by what arrived. Each request is at
    // most 0x100000 bytes, which also fits Read's 32-bit count: 0x280000 bytes take three full
    // reads, the last of 0x80000.
    for (std::size_t done = 0; done < count;) {
      const auto ask = static_cast<std::uint32_t>(std::min<std::size_t>(count - done, 0x100000));
      std::uint32_t moved = 0;
      if (!file.Read(at + done, ask, moved))
        return Fail(*index, ZENTREL_READ_FAILED, "a read failed: " + file.LastError());
      // A read that moves nothing marks the end of the file; without this test the loop would not
      // end. Bytes read before a failure remain in the caller's buffer.
      if (moved == 0) return Fail(*index, ZENTREL_FILE_TOO_SHORT, "the file ends before the entry's data does");
      done += moved;
    }
    return ZENTREL_OK;
  });
}

}  // extern "C"
