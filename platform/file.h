#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentrel {

// A file as the index store sees it: synchronous transfers at a current position that each report the bytes
// moved. The store only reads, writes, repositions and sets the length; opening, creating and closing
// belong to the driver.
// Tests hand the store in-memory or fault-injecting files through this same interface.
class File {
 public:
  virtual ~File() = default;

  // Moves up to `count` bytes from the current position to `destination` and advances the position by what
  // was moved. False when the system reports a failure. The system files read on after a short transfer, so
  // from them fewer than `count` bytes arrive only where the file ends, whatever kind of file it is; the end
  // itself is a success with 0 moved. (Files made for tests may cut a transfer anywhere.)
  virtual bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) = 0;

  // Moves up to `count` bytes from `source` to the current position and advances it by what was moved.
  virtual bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) = 0;

  // Sets the current position to `offset` bytes from the start.
  virtual bool Seek(std::uint64_t offset) = 0;

  // Makes the file `length` bytes long, cutting what lies beyond or adding zero bytes, and leaves the
  // position where it was. A device, which has no length, is left as it is.
  virtual bool SetLength(std::uint64_t length) = 0;

  // Makes everything written so far durable, the file's length included: on the storage device, not only
  // in the system's cache, so that what a later write depends on is there first even across a power cut.
  // False when the system reports that it could not store the data.
  virtual bool Flush() = 0;

  // Why the last call that failed failed, in the system's words, for a message that says what went wrong;
  // empty when the file cannot tell. The store never asks: its failures are the driver's to explain.
  virtual std::string LastError() const { return {}; }

  // The file's length when the system can tell it. Used only to size allocations: what a read delivers is
  // decided by the reads themselves.
  virtual std::optional<std::uint64_t> SizeHint() { return std::nullopt; }
};

// Writes all `count` bytes from `source` at the file's position, writing on after a Write that moved fewer
// (one that moves more than it was given counts as failed). False when a Write fails or moves nothing,
// with every byte before that written.
inline bool WriteAll(File& file, const void* source, std::uint32_t count) {
  const auto* at = static_cast<const std::uint8_t*>(source);
  while (count > 0) {
    std::uint32_t moved = 0;
    if (!file.Write(at, count, moved) || moved == 0 || moved > count) return false;
    at += moved;
    count -= moved;
  }
  return true;
}

}  // namespace zentrel
