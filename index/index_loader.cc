#include <algorithm>
#include <cstring>
#include <new>

#include "index/cache_index.h"
#include "index/coding.h"
#include "index/transfer_buffer.h"
#include "platform/memory_advice.h"

namespace zentrel {
namespace {

// How many bytes one request may hand out while a table grows: no more than the table has received so
// far, between two and sixteen buffers. The table never holds much more memory than the file has
// delivered into it, and a table that the file cannot fill costs about a buffer before its read fails.
constexpr std::uint64_t FirstPieceBytes = 2 * static_cast<std::uint64_t>(TransferBufferBytes);
constexpr std::uint64_t TablePieceBytes = 16 * static_cast<std::uint64_t>(TransferBufferBytes);

// Reads the tables that follow the header. The header's counts are not trusted: a table's rows are only
// allocated as the file delivers their bytes, and reserved in one go only when the file is long enough
// to hold them, so a short file that claims billions of rows fails fast in little memory.
class TableReader {
 public:
  TableReader(File& file, TransferBuffer& buffer, std::uint64_t position)
      : file_(file), buffer_(buffer), position_(position) {
    // Kept as two plain fields rather than an optional, which GCC takes for uninitialised in places.
    if (const std::optional<std::uint64_t> size = file.SizeHint()) {
      sizeKnown_ = true;
      fileSize_ = *size;
    }
  }

  template <typename Row>
  bool Read(Table<Row>& table, std::uint64_t rows) {
    const std::uint64_t total = rows * sizeof(Row);  // rows < 2^32, so this cannot wrap
    if (IsBacked(total)) {
      table.reserve(rows);
      AdviseLargePages(table.data(), total);
    }
    reach_ = position_ + total;
    std::uint64_t done = 0;
    while (done < total) {
      const std::uint64_t pieceLimit = std::clamp(done, FirstPieceBytes, TablePieceBytes);
      const std::uint64_t piece = NextReadPiece(total - done, buffer_, pieceLimit);
      const std::uint64_t rowsNow = (done + piece + sizeof(Row) - 1) / sizeof(Row);
      // Growing by a small share at a time keeps the table within a few percent of what the file has
      // delivered; realloc moves a large table's pages rather than its bytes, so the share costs little.
      if (rowsNow > table.capacity()) table.reserve(std::max(rowsNow, table.capacity() + table.capacity() / 32));
      // The rows are not zeroed first: the read fills every byte of them, or the load fails.
      table.ResizeForOverwrite(rowsNow);
      auto* at = reinterpret_cast<std::uint8_t*>(table.data()) + done;
      if (!ReadBuffered(file_, at, piece, buffer_)) {
        // The rows of the failed piece may be filled in part only: the table keeps those delivered whole.
        table.ResizeForOverwrite(done / sizeof(Row));
        return false;
      }
      done += piece;
    }
    position_ += total;
    return true;
  }

  bool ReadNames(NameTable& names, std::uint64_t rows) {
    // Each name was announced by rows of the tables already delivered, so reserving them is backed.
    names.reserve(rows);
    for (std::uint64_t i = 0; i < rows; ++i) {
      reach_ = position_ + NameCountBytes;
      std::uint8_t countBytes[NameCountBytes];
      if (!ReadSmall(countBytes, sizeof countBytes)) return false;
      const std::uint16_t units = DecodeFixed16(countBytes);
      reach_ = position_ + NameCountBytes + 2 * units;
      // The units are not zeroed first: the read fills them all, or the name goes again.
      if (!ReadSmall(names.AppendUnitsForOverwrite(units), 2 * units)) {
        names.Truncate(names.size() - 1);
        return false;
      }
      position_ += NameCountBytes + 2 * units;
    }
    return true;
  }

  // Where the index ends, as far as it has been read; after a failed read, how far the piece being read
  // would have reached.
  std::uint64_t position() const { return position_; }
  std::uint64_t reach() const { return reach_; }

 private:
  // Names are read a few bytes at a time, mostly from bytes already buffered; those are taken directly.
  bool ReadSmall(void* destination, std::int32_t count) {
    if (const std::uint8_t* buffered = buffer_.TakeBuffered(count)) {
      std::memcpy(destination, buffered, static_cast<std::size_t>(count));
      return true;
    }
    return ReadBuffered(file_, destination, static_cast<std::uint64_t>(count), buffer_);
  }

  bool IsBacked(std::uint64_t bytes) const {
    return sizeKnown_ && fileSize_ >= position_ && fileSize_ - position_ >= bytes;
  }

  File& file_;
  TransferBuffer& buffer_;
  std::uint64_t position_;
  std::uint64_t reach_ = 0;
  bool sizeKnown_ = false;
  std::uint64_t fileSize_ = 0;
};

// What the buffer's account says of a load that has read, or failed to read (`readFailed`), as far as
// `indexEnd`, the end of the index it knows of: a read the system reported failed; the file's end before
// `indexEnd`, when a read met it or a byte handed out is one the file never delivered (a file that ends
// inside the last sector of a refill still completes it, and the bytes it lacks would otherwise stand in
// the index as whatever the buffer held there before); or nothing wrong.
LoadProblem ProblemOf(const TransferBuffer& buffer, std::uint64_t indexEnd, bool readFailed) {
  if (readFailed && !buffer.delivery().endMet) return {.kind = LoadProblem::Kind::ReadFailed};
  if (!readFailed && !buffer.HandedOutUndelivered()) return {};
  return {.kind = LoadProblem::Kind::EndOfFile, .fileEnd = buffer.delivery().bytes, .indexEnd = indexEnd};
}

// Ends a load: true when `problem`, set here from the account, is none.
bool Settled(LoadProblem& problem, const LoadProblem& found) {
  problem = found;
  return problem.kind == LoadProblem::Kind::None;
}

}  // namespace

bool CacheIndex::Load(File& file, PageMemory& pages) {
  LoadProblem ignored;
  return Load(file, ignored, pages);
}

bool CacheIndex::Load(File& file, LoadProblem& problem, PageMemory& pages) {
  problem = {};
  TransferBuffer buffer(pages);
  if (!buffer.obtained()) {
    problem.kind = LoadProblem::Kind::NoBuffer;
    return false;
  }
  if (!ReadBuffered(file, header.bytes.data(), HeaderBytes, buffer)) {
    return Settled(problem, ProblemOf(buffer, HeaderBytes, /*readFailed=*/true));
  }

  std::uint64_t position = HeaderBytes;
  switch (header.version()) {
    case IndexVersionCurrent:
      break;
    case IndexVersionShort:
      // The tables of a short-header index begin at offset 64: step back over the 68 bytes already read
      // past it. They stay in the header too and are written back as header bytes by a later save.
      buffer.StepBack(HeaderBytes - ShortHeaderBytes);
      position = ShortHeaderBytes;
      header.setVersion(IndexVersionCurrent);
      loadedShortHeader = true;
      break;
    default:
      if (!Settled(problem, ProblemOf(buffer, HeaderBytes, /*readFailed=*/false))) return false;
      problem.kind = LoadProblem::Kind::UnknownVersion;
      return false;
  }
  // The counts that say how long the tables are must themselves have come from the file.
  if (!Settled(problem, ProblemOf(buffer, position, /*readFailed=*/false))) return false;

  const std::uint64_t entryRows = header.entryCount();
  const std::uint64_t extentRows = header.extentCount();
  TableReader reader(file, buffer, position);
  try {
    const bool read = (entryRows == 0 || (reader.Read(leadWords, entryRows) && reader.Read(entries, entryRows))) &&
                      (extentRows == 0 || reader.Read(extents, extentRows)) && reader.ReadNames(names, entryRows) &&
                      (entryRows == 0 || reader.Read(trailWords, entryRows));
    if (!read) return Settled(problem, ProblemOf(buffer, reader.reach(), /*readFailed=*/true));
  } catch (const std::bad_alloc&) {
    // Rows the system cannot hold fail the load like rows the file cannot hold.
    problem.kind = LoadProblem::Kind::OutOfMemory;
    return false;
  }
  return Settled(problem, ProblemOf(buffer, reader.position(), /*readFailed=*/false));
}

}  // namespace zentrel
