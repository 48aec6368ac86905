#include <algorithm>
#include <cstring>

#include "fuzz/reference_index.h"

namespace zentrel::reference {
namespace {

constexpr std::uint64_t BufferBytes = 524288;
constexpr std::uint64_t Sector = 512;

// The transfer buffer and the file position, moved exactly as a load moves them.
class Transfer {
 public:
  // The buffer is zero-filled when obtained. One buffer serves every load, and only the part that the
  // last load filled is cleared again: clearing half a megabyte for each would cost the fuzzer more
  // than the rest of its run.
  explicit Transfer(const std::vector<std::uint8_t>& file) : file_(file), memory_(Shared()) {
    std::fill(memory_.memory.begin() + static_cast<std::ptrdiff_t>(memory_.filledFrom), memory_.memory.end(), 0);
    memory_.filledFrom = BufferBytes;
  }

  // Hands out `count` bytes, appended to `out`; a refill asks for what this request still needs,
  // rounded up to a sector and at most a buffer, into the last bytes of the buffer.
  bool Read(std::uint64_t count, std::vector<std::uint8_t>& out) {
    while (count != 0) {
      if (fill_ == 0) {
        const std::uint64_t chunk = std::min((count + Sector - 1) / Sector * Sector, BufferBytes);
        memory_.filledFrom = std::min(memory_.filledFrom, BufferBytes - chunk);
        if (!ReadSectors(BufferBytes - chunk, chunk)) return false;
        fill_ = chunk;
      }
      const std::uint64_t take = std::min(count, fill_);
      const auto from = memory_.memory.begin() + static_cast<std::ptrdiff_t>(BufferBytes - fill_);
      out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(take));
      fill_ -= take;
      count -= take;
    }
    return true;
  }

  void StepBack(std::uint64_t bytes) { fill_ += bytes; }

 private:
  // One system read after another; after each, what is still owed is rounded down to whole sectors. A
  // read that delivers nothing fails.
  bool ReadSectors(std::uint64_t at, std::uint64_t count) {
    while (count != 0) {
      const std::uint64_t available = position_ < file_.size() ? file_.size() - position_ : 0;
      const std::uint64_t moved = std::min(count, available);
      if (moved == 0) return false;
      std::memcpy(memory_.memory.data() + at, file_.data() + position_, moved);
      position_ += moved;
      at += moved;
      count = (count - moved) / Sector * Sector;
    }
    return true;
  }

  // Refills fill the buffer from some position to its end, so that position tells all that was used.
  struct Memory {
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(BufferBytes, 0);
    std::uint64_t filledFrom = BufferBytes;
  };
  static Memory& Shared() {
    static Memory memory;
    return memory;
  }

  const std::vector<std::uint8_t>& file_;
  Memory& memory_;
  std::uint64_t fill_ = 0;
  std::uint64_t position_ = 0;
};

void Decode(const std::uint8_t* at, std::uint32_t& word) { word = Get32(at); }

template <std::size_t Width>
void Decode(const std::uint8_t* at, std::array<std::uint8_t, Width>& row) {
  std::copy(at, at + Width, row.begin());
}

// Rows of `sizeof(Row)` bytes each; the table is only made once the file has delivered them all.
template <typename Row>
bool ReadRows(Transfer& transfer, std::uint64_t rows, std::vector<Row>& table) {
  std::vector<std::uint8_t> bytes;
  if (!transfer.Read(rows * sizeof(Row), bytes)) return false;
  table.resize(rows);
  for (std::uint64_t i = 0; i < rows; ++i) Decode(bytes.data() + i * sizeof(Row), table[i]);
  return true;
}

}  // namespace

std::uint32_t Get32(const std::uint8_t* at) {
  return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::optional<Index> Load(const std::vector<std::uint8_t>& file) {
  Index index;
  Transfer transfer(file);
  std::vector<std::uint8_t> header;
  if (!transfer.Read(132, header)) return std::nullopt;
  std::copy(header.begin(), header.end(), index.header.begin());

  // Every byte of the index must lie inside the file; only the padding after it may be missing.
  std::uint64_t end = 132;
  switch (Get32(index.header.data())) {
    case 0x10017:
      break;
    case 0x10016:  // a 64-byte header: the tables begin 68 bytes back
      transfer.StepBack(68);
      Put32(index.header.data(), 0x10017);
      end = 64;
      break;
    default:
      if (file.size() < end) return std::nullopt;
      return index;
  }
  if (file.size() < end) return std::nullopt;

  const std::uint64_t n = Get32(index.header.data() + 20);
  const std::uint64_t m = Get32(index.header.data() + 24);
  if (n != 0 && !(ReadRows(transfer, n, index.leadWords) && ReadRows(transfer, n, index.entries))) {
    return std::nullopt;
  }
  if (m != 0 && !ReadRows(transfer, m, index.extents)) return std::nullopt;
  for (std::uint64_t i = 0; i < n; ++i) {
    std::vector<std::uint8_t> count, units;
    if (!transfer.Read(2, count)) return std::nullopt;
    const std::uint64_t k = count[0] | count[1] << 8;
    if (!transfer.Read(2 * k, units)) return std::nullopt;
    std::u16string name(k, u'\0');
    for (std::uint64_t u = 0; u < k; ++u) name[u] = static_cast<char16_t>(units[2 * u] | units[2 * u + 1] << 8);
    index.names.push_back(std::move(name));
    end += 2 + 2 * k;
  }
  if (n != 0 && !ReadRows(transfer, n, index.trailWords)) return std::nullopt;
  end += 4 * n + 24 * n + 8 * m + 4 * n;
  if (file.size() < end) return std::nullopt;
  return index;
}

}  // namespace zentrel::reference
