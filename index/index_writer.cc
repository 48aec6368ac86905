#include <bit>
#include <cstring>
#include <limits>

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

class TableWriter {
 public:
  TableWriter(File& file, TransferBuffer& buffer) : file_(file), buffer_(buffer) {}

  template <typename Row>
  bool Write(const Table<Row>& table) {
    return WriteBuffered(file_, table.data(), table.size() * sizeof(Row), buffer_);
  }

  bool Write(const void* bytes, std::uint64_t count) { return WriteBuffered(file_, bytes, count, buffer_); }

  // A name is written up to its first NUL, with that NUL, its count covering both; a name without one
  // gains it. Only a name of the full 65,535 units with no NUL has no room for one: it is written as it
  // stands, so that it survives unchanged.
  bool WriteName(std::u16string_view name) {
    static constexpr char16_t Terminator = u'\0';
    const std::size_t beforeNul = UnitsBeforeNul(name);
    const bool terminate = beforeNul < MaxNameUnits;
    const auto count = static_cast<std::uint16_t>(beforeNul + (terminate ? 1 : 0));
    const std::size_t unitBytes = 2 * beforeNul;
    // Most names fit in the buffer as it stands: composed there in place, with the same bytes.
    if (std::uint8_t* at = buffer_.ClaimRoom(static_cast<std::int32_t>(NameCountBytes + 2 * count))) {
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
};

bool FitsCountField(std::size_t rows) { return rows <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

bool CacheIndex::PrepareSave() {
  // Every refusal that the tables as they stand can decide comes before anything changes.
  if (!HasConsistentTables() || !FitsCountField(entries.size()) || !FitsCountField(extents.size())) return false;
  if (!HasUsableGeometry() || !EnsureIndexArea()) return false;
  const std::optional<std::uint32_t> usage = ComputeUsagePercent();
  if (!usage) return false;
  header.setFlags(header.flags() | FlagSaveInProgress);
  header.setSaveCount(header.saveCount() + 1);
  header.setUsagePercent(*usage);
  header.setEntryCount(static_cast<std::uint32_t>(leadWords.size()));
  header.setExtentCount(static_cast<std::uint32_t>(extents.size()));
  return true;
}

bool CacheIndex::WritePrepared(File& file, PageMemory& pages) {
  file.Seek(0);  // a new file is at 0 already; the seeks that matter are checked below
  TransferBuffer buffer(pages);
  if (!buffer.obtained()) return false;
  TableWriter writer(file, buffer);
  if (!writer.Write(header.bytes.data(), HeaderBytes)) return false;
  if (!entries.empty() && !(writer.Write(leadWords) && writer.Write(entries))) return false;
  if (!extents.empty() && !writer.Write(extents)) return false;
  for (std::size_t row = 0; row < names.size(); ++row) {
    if (!writer.WriteName(names[row])) return false;
  }
  if (!entries.empty() && !writer.Write(trailWords)) return false;

  header.setFlags(header.flags() & ~FlagSaveInProgress);
  if (!buffer.WriteOutPadded(file)) return false;
  // The body must be on the device before the header that declares it finished: the system may write its
  // cached pages in any order, and after a power cut a clear flag over a missing body would look complete.
  if (!file.Flush()) return false;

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
