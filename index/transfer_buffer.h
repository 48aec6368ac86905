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
// out stay where they were, and a reader can step back over them. What the file delivered is kept in one
// account (Delivery).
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

  // Reading: what the file delivered to the refills. The rule: a refill asks for whole sectors, and one
  // that the file cannot deliver in full still succeeds when less than a sector is missing, since that is
  // how the end of a file is read. The missing bytes are the last ones of the buffer and hold whatever it
  // held there before: they are counted here, so that a reader can tell whether a byte it took is one the
  // file never delivered (HandedOutUndelivered), and a file that ended from a read that failed.
  struct Delivery {
    std::uint64_t bytes = 0;        // what the file delivered, all refills together
    bool endMet = false;            // the last refill that failed met the file's end, not a system failure
    std::int32_t missing = 0;       // the bytes at the end of the buffer that the last refill did not receive
    bool missingHandedOut = false;  // bytes that an earlier refill did not receive have been handed out
  };
  const Delivery& delivery() const { return delivery_; }

  // Reading: whether any byte handed out so far, or still to be handed out after stepping back, is one the
  // file did not deliver.
  bool HandedOutUndelivered() const { return delivery_.missingHandedOut || fill_ < delivery_.missing; }

  // Reading, with every buffered byte handed out: fills the buffer afresh as a request that still needs
  // `wanted` bytes would (ReadBuffered), rounded up to a sector and at most a whole buffer. False on a
  // failed read, or when the file delivers nothing (delivery().endMet tells the two apart).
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
  Delivery delivery_;
};

// Reads whole sectors to `destination` with as many system reads as it takes. After each read the bytes
// still owed are rounded down to whole sectors, so a file that ends inside the last sector completes the
// request. Fails on a system failure or a read that delivers nothing.
bool ReadSectors(File& file, void* destination, std::uint32_t count);

// What ReadSectors did, for the buffer's account: whether it succeeded, whether a failure was the file's
// end (a read that delivered nothing) rather than one the system reported, and the bytes that arrived.
struct SectorsRead {
  bool read = false;
  bool endMet = false;
  std::uint32_t delivered = 0;
};
SectorsRead ReadSectorsTelling(File& file, void* destination, std::uint32_t count);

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
