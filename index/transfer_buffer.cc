/*
 * Moves long reads and writes through one fixed buffer, so that the file is asked for whole
 * sectors while callers use any count. ReadBuffered and WriteBuffered cut a request into pieces
 * that fit a signed 32-bit count; ReadPiece and WritePiece copy each piece, going to the file only
 * when the buffer is empty or full. Both directions share fill_, and a series of writes can leave
 * bytes in the buffer until WriteOutPadded sends them.
 */
#include "index/transfer_buffer.h"

#include <algorithm>
#include <cstring>

namespace zentrel {
namespace {

// The mask rounds down correctly only for a SectorSize that is a power of two.
constexpr std::uint32_t WholeSectorsOf(std::uint32_t bytes) { return bytes & ~(SectorSize - 1); }

// The largest count one piece of a long transfer hands over, comfortably inside a signed 32-bit count.
constexpr std::uint64_t LargestPiece = 0x40000000;

}  // namespace

TransferBuffer::TransferBuffer(PageMemory& pages)
    : pages_(pages), memory_(static_cast<std::uint8_t*>(pages.Obtain(TransferBufferBytes))) {}

TransferBuffer::~TransferBuffer() {
  if (memory_ != nullptr) pages_.GiveBack(memory_, TransferBufferBytes);
}

// The bytes stay in the buffer, so the caller must be done with the pointer before the next
// refill, which may overwrite them.
const std::uint8_t* TransferBuffer::TakeBuffered(std::int32_t count) {
  if (count > fill_) return nullptr;
  const std::uint8_t* at = memory_ + (TransferBufferBytes - fill_);
  fill_ -= count;
  return at;
}

// The room counts as filled from here on, so the caller must put all `count` bytes there before
// the buffer is next written out.
std::uint8_t* TransferBuffer::ClaimRoom(std::int32_t count) {
  if (count > TransferBufferBytes - fill_) return nullptr;
  std::uint8_t* at = memory_ + fill_;
  fill_ += count;
  return at;
}

bool TransferBuffer::WriteOutPadded(File& file) {
  if (fill_ == 0) return true;
  if (!WriteSectors(file, memory_, static_cast<std::uint32_t>(RoundUpToSector(fill_)))) return false;
  // Reset only after success, so a failed write leaves the count of accumulated bytes as it was.
  fill_ = 0;
  return true;
}

bool TransferBuffer::ReadBackFirstSector(File& file) {
  fill_ = 0;
  const SectorsRead readBack = ReadSectorsTelling(file, memory_, TransferBufferBytes);
  // Meeting the end is no failure here: a file shorter than the buffer will do, as long as one
  // sector arrived.
  if (!readBack.read && !readBack.endMet) return false;
  return readBack.delivered >= SectorSize;
}

bool TransferBuffer::Refill(File& file, std::uint64_t wanted) {
  // Everything buffered has been handed out, whatever the file did not deliver of it too.
  if (delivery_.missing != 0) delivery_.missingHandedOut = true;
  // Cleared before the read, so that a failed refill leaves no stale count for
  // HandedOutUndelivered to compare with fill_.
  delivery_.missing = 0;
  const auto chunk = static_cast<std::int32_t>(std::min<std::uint64_t>(RoundUpToSector(wanted), TransferBufferBytes));
  // The chunk is placed against the end of the buffer, where unread bytes belong. When 1 byte is
  // wanted, one sector is loaded there and fill_ becomes one sector.
  const SectorsRead refill =
      ReadSectorsTelling(file, memory_ + (TransferBufferBytes - chunk), static_cast<std::uint32_t>(chunk));
  delivery_.endMet = refill.endMet;
  delivery_.bytes += refill.delivered;
  if (!refill.read) return false;
  // The read can succeed short: if two sectors were asked for and one and a half arrived, half a
  // sector is counted as missing, while fill_ still covers both.
  delivery_.missing = chunk - static_cast<std::int32_t>(refill.delivered);
  fill_ = chunk;
  return true;
}

bool TransferBuffer::ReadPiece(File& file, std::uint8_t* destination, std::int32_t count) {
  while (count > 0) {
    if (fill_ == 0 && !Refill(file, static_cast<std::uint64_t>(count))) return false;
    const std::int32_t take = std::min(count, fill_);
    std::memcpy(destination, memory_ + (TransferBufferBytes - fill_), static_cast<std::size_t>(take));
    fill_ -= take;
    destination += take;
    count -= take;
  }
  return true;
}

// The buffer is written out only when another byte needs room, so a count that fills it exactly
// leaves it full and unwritten.
bool TransferBuffer::WritePiece(File& file, const std::uint8_t* source, std::int32_t count) {
  while (count > 0) {
    if (fill_ == TransferBufferBytes) {
      if (!WriteSectors(file, memory_, TransferBufferBytes)) return false;
      fill_ = 0;
    }
    const std::int32_t take = std::min(count, TransferBufferBytes - fill_);
    std::memcpy(memory_ + fill_, source, static_cast<std::size_t>(take));
    fill_ += take;
    source += take;
    count -= take;
  }
  return true;
}

bool ReadSectors(File& file, void* destination, std::uint32_t count) {
  return ReadSectorsTelling(file, destination, count).read;
}

SectorsRead ReadSectorsTelling(File& file, void* destination, std::uint32_t count) {
  SectorsRead result;
  if (destination == nullptr) return result;
  auto* at = static_cast<std::uint8_t*>(destination);
  while (count != 0) {
    std::uint32_t moved = 0;
    if (!file.Read(at, count, moved)) return result;
    if (moved == 0) {
      result.endMet = true;
      return result;
    }
    // Keeps the unsigned subtraction below from wrapping, should the file report more than was
    // asked for.
    moved = std::min(moved, count);
    result.delivered += moved;
    at += moved;
    // With four sectors owed and two and a half delivered, the next read asks for one; with three
    // and a half delivered, nothing is owed and the request succeeds.
    count = WholeSectorsOf(count - moved);
  }
  result.read = true;
  return result;
}

bool WriteSectors(File& file, const void* source, std::uint32_t count) {
  if (source == nullptr) return false;
  const auto* at = static_cast<const std::uint8_t*>(source);
  while (count != 0) {
    std::uint32_t moved = 0;
    if (!file.Write(at, count, moved) || moved == 0) return false;
    // Unlike a read, a short write is not the end of anything: every byte owed is still owed.
    moved = std::min(moved, count);
    at += moved;
    count -= moved;
  }
  return true;
}

bool ReadBuffered(File& file, void* destination, std::uint64_t count, TransferBuffer& buffer) {
  if (destination == nullptr) return false;
  auto* out = static_cast<std::uint8_t*>(destination);
  while (count != 0) {
    const std::uint64_t piece = NextReadPiece(count, buffer, LargestPiece);
    if (!buffer.ReadPiece(file, out, static_cast<std::int32_t>(piece))) return false;
    out += piece;
    count -= piece;
  }
  return true;
}

bool WriteBuffered(File& file, const void* source, std::uint64_t count, TransferBuffer& buffer) {
  if (source == nullptr) return false;
  const auto* in = static_cast<const std::uint8_t*>(source);
  while (count != 0) {
    // Unlike the pieces of a read, these need no alignment to the buffer, because WritePiece
    // writes out by fill alone, wherever a piece ends.
    const std::uint64_t piece = std::min(count, LargestPiece);
    if (!buffer.WritePiece(file, in, static_cast<std::int32_t>(piece))) return false;
    in += piece;
    count -= piece;
  }
  return true;
}

// With a limit of 1 GiB (2048 buffers) and 100 bytes buffered, a longer read gets 100 bytes plus
// 2047 whole buffers. The limit must be at least two buffers so that the subtraction cannot wrap
// and the piece is never empty.
std::uint64_t NextReadPiece(std::uint64_t remaining, const TransferBuffer& buffer, std::uint64_t pieceLimit) {
  if (remaining <= pieceLimit) return remaining;
  const auto buffered = static_cast<std::uint64_t>(buffer.fill());
  return buffered + (pieceLimit - buffered) / TransferBufferBytes * TransferBufferBytes;
}

}  // namespace zentrel
