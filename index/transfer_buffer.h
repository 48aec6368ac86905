#pragma once

#include <cstdint>

#include "platform/file.h"
#include "platform/page_memory.h"

namespace zentrel {

// The granule of every transfer and of an index file's length.
inline constexpr std::uint32_t SectorSize = 512;
inline constexpr std::int32_t TransferBufferBytes = 0x80000;

constexpr std::uint64_t RoundUpToSector(std::uint64_t bytes) {
  return (bytes + SectorSize - 1) / SectorSize * SectorSize;
}

// The one 512 KiB buffer through which a load or a save moves every byte, so that the file only ever sees
// whole sectors. Obtained when its owner starts and given back when the owner returns.
//
// Reading: `fill` bytes are buffered and not yet handed out; they are the last `fill` bytes of `memory`.
// Handing bytes out never overwrites them, so a reader may step back over bytes it consumed from the
// current fill by adding their count to `fill`.
// Writing: `fill` bytes have accumulated from the start of `memory`.
//
// A refill that the file cannot deliver in full still succeeds when less than a sector is missing (that is
// how the end of a file is read); the missing bytes then hold what the buffer held there before. The
// buffer keeps count of them, so that a reader can tell whether any byte it took is one the file never
// delivered.
class TransferBuffer {
 public:
  explicit TransferBuffer(PageMemory& pages);
  ~TransferBuffer();
  TransferBuffer(const TransferBuffer&) = delete;
  TransferBuffer& operator=(const TransferBuffer&) = delete;

  // False when the system could not provide the memory; the buffer must not be used then.
  bool obtained() const { return memory != nullptr; }

  std::uint8_t* memory;
  std::int32_t fill = 0;

  // Reading: the last refill asked for `undelivered` bytes more than the file delivered. They are the last
  // bytes of `memory`, and hold zeros of the fresh pages or an earlier fill's bytes.
  std::int32_t undelivered = 0;
  // Reading: all the bytes of an earlier, short fill were handed out, its undelivered ones among them.
  bool handedOutUndeliveredEarlier = false;
  // Reading: the bytes the file has delivered to this buffer, and whether a refill failed because the file
  // delivered nothing more (its end) rather than because the system reported a failure.
  std::uint64_t delivered = 0;
  bool refillMetTheEnd = false;

  // Whether any byte handed out so far, or still to be handed out after stepping back, is one that the
  // file did not deliver.
  bool HandedOutUndelivered() const { return handedOutUndeliveredEarlier || fill < undelivered; }

 private:
  PageMemory& pages_;
};

// Reads whole sectors to `destination` with as many system reads as it takes. After each read the bytes
// still owed are rounded down to whole sectors, so a file that ends inside the last sector completes the
// request. Fails on a system failure or a read that delivers nothing; `reachedEnd`, when given, tells the
// second kind of ending apart from the first, and `delivered` counts the bytes that arrived either way.
bool ReadSectors(File& file, void* destination, std::uint32_t count, bool* reachedEnd = nullptr,
                 std::uint32_t* delivered = nullptr);

// Writes `count` bytes (whole sectors) from `source`, continuing after short writes until every byte is
// written. Fails on a system failure, and on a write that reports success without taking any byte (it
// would otherwise be repeated for ever).
bool WriteSectors(File& file, const void* source, std::uint32_t count);

// Hands out `count` bytes, refilling the buffer from the file when it runs empty. A refill asks for what
// the current request still needs, rounded up to a sector and at most a whole buffer.
bool ReadBuffered(File& file, void* destination, std::int32_t count, TransferBuffer& buffer);

// Takes `count` bytes into the buffer, writing the whole buffer out first whenever it is full and more
// bytes arrive. The owner writes out the last, partial buffer itself.
bool WriteBuffered(File& file, const void* source, std::int32_t count, TransferBuffer& buffer);

// Fast paths for many small transfers, where a call each would cost more than the bytes. Each does exactly
// what ReadBuffered or WriteBuffered would do for `count` bytes, and only when that needs no system call.
//
// Reading: when the buffer holds `count` bytes, hands them out (where they are) and consumes them; null when
// it holds fewer.
inline const std::uint8_t* TakeBuffered(TransferBuffer& buffer, std::int32_t count) {
  if (count > buffer.fill) return nullptr;
  const std::uint8_t* at = buffer.memory + (TransferBufferBytes - buffer.fill);
  buffer.fill -= count;
  return at;
}

// Writing: when `count` more bytes fit in the buffer, takes them in and returns where the caller must put
// them; null when they would not fit without writing the buffer out first.
inline std::uint8_t* ClaimBufferedRoom(TransferBuffer& buffer, std::int32_t count) {
  if (count > TransferBufferBytes - buffer.fill) return nullptr;
  std::uint8_t* at = buffer.memory + buffer.fill;
  buffer.fill += count;
  return at;
}

// The same for byte counts of any size.
//
// A long read is split into requests that each end exactly where the buffer runs empty, so the file sees
// the same refills as one request for the whole count would make. `pieceLimit` (at least two buffers)
// bounds the bytes one request hands out, which lets a reader grow its destination as data arrives.
std::uint64_t NextReadPiece(std::uint64_t remaining, const TransferBuffer& buffer, std::uint64_t pieceLimit);
bool ReadBufferedBytes(File& file, void* destination, std::uint64_t count, TransferBuffer& buffer);
bool WriteBufferedBytes(File& file, const void* source, std::uint64_t count, TransferBuffer& buffer);

}  // namespace zentrel
