#include "index/transfer_buffer.h"

#include <algorithm>
#include <cstring>

namespace zentrel {
namespace {

constexpr std::uint32_t WholeSectorsOf(std::uint32_t bytes) { return bytes & ~(SectorSize - 1); }

constexpr std::uint64_t LargestSingleRequest = 0x40000000;  // comfortably inside a signed 32-bit count

}  // namespace

TransferBuffer::TransferBuffer(PageMemory& pages)
    : memory(static_cast<std::uint8_t*>(pages.Obtain(TransferBufferBytes))), pages_(pages) {}

TransferBuffer::~TransferBuffer() {
  if (memory != nullptr) pages_.GiveBack(memory, TransferBufferBytes);
}

bool ReadSectors(File& file, void* destination, std::uint32_t count, bool* reachedEnd, std::uint32_t* delivered) {
  if (reachedEnd != nullptr) *reachedEnd = false;
  if (delivered != nullptr) *delivered = 0;
  if (destination == nullptr) return false;
  auto* at = static_cast<std::uint8_t*>(destination);
  while (count != 0) {
    std::uint32_t moved = 0;
    if (!file.Read(at, count, moved)) return false;
    if (moved == 0) {
      if (reachedEnd != nullptr) *reachedEnd = true;
      return false;
    }
    moved = std::min(moved, count);
    if (delivered != nullptr) *delivered += moved;
    at += moved;
    count = WholeSectorsOf(count - moved);
  }
  return true;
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

bool ReadBuffered(File& file, void* destination, std::int32_t count, TransferBuffer& buffer) {
  if (destination == nullptr) return false;
  auto* out = static_cast<std::uint8_t*>(destination);
  while (count > 0) {
    if (buffer.fill == 0) {
      // Everything buffered has been handed out, whatever the file did not deliver of it too.
      if (buffer.undelivered != 0) buffer.handedOutUndeliveredEarlier = true;
      buffer.undelivered = 0;
      const auto chunk = static_cast<std::int32_t>(
          std::min<std::uint64_t>(RoundUpToSector(static_cast<std::uint32_t>(count)), TransferBufferBytes));
      std::uint32_t arrived = 0;
      const bool read = ReadSectors(file, buffer.memory + (TransferBufferBytes - chunk),
                                    static_cast<std::uint32_t>(chunk), &buffer.refillMetTheEnd, &arrived);
      buffer.delivered += arrived;
      if (!read) return false;
      buffer.undelivered = chunk - static_cast<std::int32_t>(arrived);
      buffer.fill = chunk;
    }
    const std::int32_t take = std::min(count, buffer.fill);
    std::memcpy(out, buffer.memory + (TransferBufferBytes - buffer.fill), static_cast<std::size_t>(take));
    buffer.fill -= take;
    out += take;
    count -= take;
  }
  return true;
}

bool WriteBuffered(File& file, const void* source, std::int32_t count, TransferBuffer& buffer) {
  if (source == nullptr) return false;
  const auto* in = static_cast<const std::uint8_t*>(source);
  while (count > 0) {
    if (buffer.fill == TransferBufferBytes) {
      if (!WriteSectors(file, buffer.memory, TransferBufferBytes)) return false;
      buffer.fill = 0;
    }
    const std::int32_t take = std::min(count, TransferBufferBytes - buffer.fill);
    std::memcpy(buffer.memory + buffer.fill, in, static_cast<std::size_t>(take));
    buffer.fill += take;
    in += take;
    count -= take;
  }
  return true;
}

std::uint64_t NextReadPiece(std::uint64_t remaining, const TransferBuffer& buffer, std::uint64_t pieceLimit) {
  if (remaining <= pieceLimit) return remaining;
  const auto buffered = static_cast<std::uint64_t>(buffer.fill);
  return buffered + (pieceLimit - buffered) / TransferBufferBytes * TransferBufferBytes;
}

bool ReadBufferedBytes(File& file, void* destination, std::uint64_t count, TransferBuffer& buffer) {
  if (destination == nullptr) return false;
  auto* out = static_cast<std::uint8_t*>(destination);
  do {
    const std::uint64_t piece = NextReadPiece(count, buffer, LargestSingleRequest);
    if (!ReadBuffered(file, out, static_cast<std::int32_t>(piece), buffer)) return false;
    out += piece;
    count -= piece;
  } while (count != 0);
  return true;
}

bool WriteBufferedBytes(File& file, const void* source, std::uint64_t count, TransferBuffer& buffer) {
  if (source == nullptr) return false;
  const auto* in = static_cast<const std::uint8_t*>(source);
  do {
    const std::uint64_t piece = std::min(count, LargestSingleRequest);
    if (!WriteBuffered(file, in, static_cast<std::int32_t>(piece), buffer)) return false;
    in += piece;
    count -= piece;
  } while (count != 0);
  return true;
}

}  // namespace zentrel
