#include <algorithm>
#include <bit>
#include <cstring>

#include "index/cache_index.h"
#include "index/coding.h"
#include "index/transfer_buffer.h"

namespace zentrel {
namespace {

// The units before the first NUL unit, or all of them. Names run to tens of units and a save reads them
// all, so they are scanned four units to a 64-bit word: in (word - 0x0001...) & ~word & 0x8000... the
// lowest set bit marks the word's first NUL unit exactly (bits above it may be set by the borrow). The last
// units are scanned as the last whole word of the name, overlapping units already known not to be NUL.
std::size_t UnitsBeforeNul(std::u16string_view name) {
  static_assert(std::endian::native == std::endian::little, "unit i of a word is its bits 16 i and up");
  constexpr std::uint64_t LowBits = 0x0001000100010001;
  constexpr std::uint64_t HighBits = 0x8000800080008000;
  const auto nulIn = [&](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + at, sizeof word);
    return (word - LowBits) & ~word & HighBits;
  };
  const std::size_t size = name.size();
  if (size < 4) {
    std::size_t at = 0;
    while (at < size && name[at] != u'\0') ++at;
    return at;
  }
  std::size_t at = 0;
  for (; at + 4 <= size; at += 4) {
    if (const std::uint64_t nul = nulIn(at)) return at + static_cast<std::size_t>(std::countr_zero(nul)) / 16;
  }
  if (at == size) return size;
  const std::uint64_t nul = nulIn(size - 4);
  return nul != 0 ? size - 4 + static_cast<std::size_t>(std::countr_zero(nul)) / 16 : size;
}

// Streams the index's bytes into the buffer in file order, from the header on, and counts them. With a
// limit, it takes only that many and drops the rest: the first sector of the index, written on its own.
class IndexStream {
 public:
  IndexStream(File& file, TransferBuffer& buffer, std::uint64_t limit = UINT64_MAX)
      : file_(file), buffer_(buffer), room_(limit) {}

  // Whether bytes beyond the limit were dropped; nothing more need be given then.
  bool cut() const { return cut_; }
  std::uint64_t written() const { return written_; }

  template <typename Row>
  bool Write(const Table<Row>& table) {
    return Write(table.data(), table.size() * sizeof(Row));
  }

  bool Write(const void* bytes, std::uint64_t count) {
    if (count > room_) {
      cut_ = true;
      count = room_;
    }
    room_ -= count;
    written_ += count;
    return WriteBuffered(file_, bytes, count, buffer_);
  }

  // A name is written up to its first NUL, with that NUL, its count covering both; a name without one
  // gains it. Only a name of the full 65,535 units with no NUL has no room for one: it is written as it
  // stands, so that it survives unchanged.
  bool WriteName(std::u16string_view name) {
    static constexpr char16_t Terminator = u'\0';
    const std::size_t beforeNul = UnitsBeforeNul(name);
    const bool terminate = beforeNul < MaxNameUnits;
    const auto count = static_cast<std::uint16_t>(beforeNul + (terminate ? 1 : 0));
    const std::size_t unitBytes = 2 * beforeNul;
    const std::size_t bytes = NameCountBytes + 2 * std::size_t{count};
    // Most names fit in the buffer as it stands: composed there in place, with the same bytes.
    std::uint8_t* at = bytes <= room_ ? buffer_.ClaimRoom(static_cast<std::int32_t>(bytes)) : nullptr;
    if (at != nullptr) {
      room_ -= bytes;
      written_ += bytes;
      EncodeFixed16(at, count);
      if (unitBytes != 0) std::memcpy(at + NameCountBytes, name.data(), unitBytes);
      if (terminate) at[NameCountBytes + unitBytes] = at[NameCountBytes + unitBytes + 1] = 0;
      return true;
    }
    std::uint8_t countBytes[NameCountBytes];
    EncodeFixed16(countBytes, count);
    return Write(countBytes, sizeof countBytes) &&
           Write(name.data() != nullptr ? name.data() : &Terminator, unitBytes) &&
           (!terminate || Write(&Terminator, sizeof Terminator));
  }

 private:
  File& file_;
  TransferBuffer& buffer_;
  std::uint64_t room_;
  std::uint64_t written_ = 0;
  bool cut_ = false;
};

// Gives the index's bytes to `stream` in file order.
bool StreamIndex(const CacheIndex& index, IndexStream& stream) {
  if (!stream.Write(index.header.bytes.data(), HeaderBytes)) return false;
  if (!index.entries.empty() && !(stream.Write(index.leadWords) && stream.Write(index.entries))) return false;
  if (!index.extents.empty() && !stream.Write(index.extents)) return false;
  for (std::size_t row = 0; row < index.names.size() && !stream.cut(); ++row) {
    if (!stream.WriteName(index.names[row])) return false;
  }
  return index.entries.empty() || stream.Write(index.trailWords);
}

// Stands for a file where nothing is ever written: the first sector of a save stays in the buffer.
class NoFile final : public File {
 public:
  bool Read(void*, std::uint32_t, std::uint32_t& transferred) override { return Refused(transferred); }
  bool Write(const void*, std::uint32_t, std::uint32_t& transferred) override { return Refused(transferred); }
  bool Seek(std::uint64_t) override { return false; }
  bool SetLength(std::uint64_t) override { return false; }
  bool Flush() override { return false; }

 private:
  static bool Refused(std::uint32_t& transferred) {
    transferred = 0;
    return false;
  }
};

}  // namespace

bool CacheIndex::FirstSectorOfSave(PageMemory& pages, std::array<std::uint8_t, SectorSize>& sector) const {
  TransferBuffer buffer(pages);
  if (!buffer.obtained()) return false;
  NoFile nowhere;
  IndexStream firstSector(nowhere, buffer, SectorSize);
  if (!StreamIndex(*this, firstSector)) return false;
  // The rest of the sector is what WriteOutPadded pads it with: the fresh buffer's bytes.
  std::copy(buffer.memory(), buffer.memory() + SectorSize, sector.begin());
  return true;
}

bool CacheIndex::WritePrepared(File& file, PageMemory& pages) {
  // A file written in place was read first, and is anywhere but at its start: every seek matters.
  if (!file.Seek(0)) return false;
  TransferBuffer buffer(pages);
  if (!buffer.obtained()) return false;
  // Set by PrepareSave, and set again here, so that a prepared index can be written more than once (the
  // same save into another file, when the first could not take the output's place).
  header.setFlags(header.flags() | FlagSaveInProgress);

  // The first change to the file is its first sector with the flag set, on the device before anything
  // else is written: from then on, whatever a crash leaves of the file, an earlier one as a new one, says
  // that a save was under way. Writing the body first would let the system store some of it while the
  // earlier header, with its flag clear, still stood over it.
  IndexStream firstSector(file, buffer, SectorSize);
  if (!StreamIndex(*this, firstSector) || !buffer.WriteOutPadded(file) || !file.Flush()) return false;
  std::uint64_t length = firstSector.written();
  if (firstSector.cut()) {
    // The whole index, its first sector again with the same bytes.
    if (!file.Seek(0)) return false;
    IndexStream whole(file, buffer);
    if (!StreamIndex(*this, whole)) return false;
    length = whole.written();
  }
  header.setFlags(header.flags() & ~FlagSaveInProgress);
  if (!buffer.WriteOutPadded(file)) return false;
  // An earlier file may be longer: it ends where the index's last sector does, never cut to nothing first.
  // The body and the length must be on the device before the header that declares them finished, or a
  // clear flag could stand over a missing body or an earlier file's tail.
  if (!file.SetLength(RoundUpToSector(length)) || !file.Flush()) return false;

  // Commit: the first sector as written, rewritten with the final header. A read-back that fails or ends
  // before that sector is whole would leave other bytes in the buffer than the file holds; the save fails
  // rather than write them.
  if (!file.Seek(0) || !buffer.ReadBackFirstSector(file) || !file.Seek(0)) return false;
  if (!WriteBuffered(file, header.bytes.data(), HeaderBytes, buffer) || !buffer.WriteOutPadded(file)) return false;
  // Only a commit that is on the device is done.
  return file.Flush();
}

bool CacheIndex::Save(File& file, PageMemory& pages) { return PrepareSave() && WritePrepared(file, pages); }

}  // namespace zentrel
