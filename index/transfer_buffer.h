#pragma once

#include <cstdint>

#include "index/format.h"
#include "platform/file.h"
#include "platform/page_memory.h"

namespace zentrel {

// The one 512 KiB buffer through which a load or a save moves every byte, so that the file only ever sees
// whole sectors. Obtained when its owner starts and given back when the owner returns. It serves one
// direction at a time; its operations keep its fill count right for that direction.
//
// Reading: the buffered bytes not yet handed out are the last `fill` bytes of the buffer, so bytes handed
// out stay where they were, and a reader can step back over them. A refill that the file cannot deliver in
// full still succeeds when less than a sector is missing (that is how the end of a file is read); the
// missing bytes hold what the buffer held there before, and the buffer keeps count of them.
//
// Writing: `fill` bytes have accumulated from the start of the buffer.
class TransferBuffer {
 public:
  explicit TransferBuffer(PageMemory& pages);
  ~TransferBuffer();
  TransferBuffer(const TransferBuffer&) = delete;
  TransferBuffer& operator=(const TransferBuffer&) = delete;

  // False when the system could not provide the memory; the buffer must not be used then.
  bool obtained() const { return memory_ != nullptr; }

  const std::uint8_t* memory() const { return memory_; }
  std::int32_t fill() const { return fill_; }

  // Reading: hands out again the last `bytes` bytes handed out from the current fill.
  void StepBack(std::int32_t bytes) { fill_ += bytes; }

  // Reading: when the buffer holds `count` bytes, hands them out where they are; null when it holds fewer
  // (ReadBuffered then refills). Exactly what ReadBuffered would hand out, without a copy.
  const std::uint8_t* TakeBuffered(std::int32_t count);

  // Reading: whether any byte handed out so far, or still to be handed out after stepping back, is one the
  // file did not deliver.
  bool HandedOutUndelivered() const { return handedOutUndeliveredEarlier_ || fill_ < undelivered_; }
  // Reading: the bytes the file has delivered, and whether the last failed refill met the file's end
  // rather than a failure the system reported.
  std::uint64_t delivered() const { return delivered_; }
  bool refillMetTheEnd() const { return refillMetTheEnd_; }

  // Reading, with every buffered byte handed out: fills the buffer afresh as a request that still needs
  // `wanted` bytes would (ReadBuffered), rounded up to a sector and at most a whole buffer. False on a
  // failed read, or when the file delivers nothing (refillMetTheEnd tells the two apart).
  bool Refill(File& file, std::uint64_t wanted);

  // Writing: when `count` more bytes fit without writing the buffer out, takes them in and returns where
  // the caller puts them; null when they do not fit (WriteBuffered then writes the buffer out first).
  std::uint8_t* ClaimRoom(std::int32_t count);

  // Writing: writes out what has accumulated, padded to a whole sector with whatever the buffer holds
  // there, and starts the buffer afresh.
  bool WriteOutPadded(File& file);

  // Reads what the file holds from its current position into the buffer, up to a whole buffer, and starts
  // the buffer afresh for writing over what came back. The end of the file ends the read. False on a failed
  // read, or when less than a whole sector came back.
  bool ReadBackFirstSector(File& file);

 private:
  friend bool ReadBuffered(File& file, void* destination, std::uint64_t count, TransferBuffer& buffer);
  friend bool WriteBuffered(File& file, const void* source, std::uint64_t count, TransferBuffer& buffer);
  bool ReadPiece(File& file, std::uint8_t* destination, std::int32_t count);
  bool WritePiece(File& file, const std::uint8_t* source, std::int32_t count);

  PageMemory& pages_;
  std::uint8_t* memory_;
  std::int32_t fill_ = 0;
  // Reading: how many bytes at the end of the buffer the last refill asked for and did not receive.
  std::int32_t undelivered_ = 0;
  bool handedOutUndeliveredEarlier_ = false;
  std::uint64_t delivered_ = 0;
  bool refillMetTheEnd_ = false;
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

// Hands out `count` bytes, refilling the buffer from the file whenever it runs empty. A refill asks for
// what the current request still needs, rounded up to a sector and at most a whole buffer. A long request
// is served in pieces that each end where the buffer runs empty, so the file sees the refills that one
// request for the whole count makes.
bool ReadBuffered(File& file, void* destination, std::uint64_t count, TransferBuffer& buffer);

// Takes `count` bytes into the buffer, writing the whole buffer out first whenever it is full and more
// bytes arrive. The owner writes out the last, partial buffer itself (WriteOutPadded).
bool WriteBuffered(File& file, const void* source, std::uint64_t count, TransferBuffer& buffer);

// How many of the `remaining` bytes of a long read to ask for next so that a reader can grow its
// destination as the data arrives: all of them when they are at most `pieceLimit` (at least two buffers),
// otherwise what is buffered and as many whole buffers as fit. Each piece ends where the buffer runs empty,
// so reading in such pieces makes the refills of one request.
std::uint64_t NextReadPiece(std::uint64_t remaining, const TransferBuffer& buffer, std::uint64_t pieceLimit);

}  // namespace zentrel
