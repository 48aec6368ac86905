#include "platform/read_ahead_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zentrel {

ReadAheadFile::ReadAheadFile(File& inner, bool readAhead, std::uint64_t startOffset, std::uint32_t blockBytes)
    : inner_(inner), readAhead_(readAhead && blockBytes != 0), position_(startOffset), blockBytes_(blockBytes) {}

ReadAheadFile::~ReadAheadFile() = default;

bool ReadAheadFile::Read(void* destination, std::uint32_t count, std::uint32_t& transferred) {
  if (!readAhead_) return inner_.Read(destination, count, transferred);
  auto* out = static_cast<std::uint8_t*>(destination);
  transferred = 0;
  while (transferred < count) {
    if (Buffered() != 0) {
      const std::uint32_t take = std::min(Buffered(), count - transferred);
      std::memcpy(out + transferred, block_.get() + blockTaken_, take);
      blockTaken_ += take;
      transferred += take;
      position_ += take;
      continue;
    }
    // A request of a block or more gains nothing from a copy: once the block is used up, the rest goes
    // straight to the destination, and the file then stands where the reader does.
    if (count >= blockBytes_) return ReadStraight(out, count, transferred);
    if (!block_) block_.reset(new (std::nothrow) std::uint8_t[blockBytes_]);
    std::uint32_t moved = 0;
    if (!block_ || !inner_.Read(block_.get(), blockBytes_, moved)) {
      // The read ahead reached further than the request, and what it met there may not concern the
      // request: ask again for exactly what is owed, from where the reader stands.
      if (!FallBackToDirectReads()) return false;
      return ReadStraight(out, count, transferred);
    }
    blockFill_ = std::min(moved, blockBytes_);
    blockTaken_ = 0;
    if (blockFill_ == 0) break;  // the end of the file
  }
  return true;
}

bool ReadAheadFile::ReadStraight(std::uint8_t* out, std::uint32_t count, std::uint32_t& transferred) {
  std::uint32_t moved = 0;
  const bool read = inner_.Read(out + transferred, count - transferred, moved);
  transferred += moved;
  position_ += moved;
  return read;
}

bool ReadAheadFile::Write(const void* source, std::uint32_t count, std::uint32_t& transferred) {
  transferred = 0;
  if (readAhead_ && !Rewind()) return false;
  const bool written = inner_.Write(source, count, transferred);
  position_ += transferred;
  return written;
}

bool ReadAheadFile::Seek(std::uint64_t offset) {
  const bool ahead = Buffered() != 0;
  blockFill_ = blockTaken_ = 0;
  if (inner_.Seek(offset)) {
    position_ = offset;
    return true;
  }
  // A failed seek leaves the file where it stood: put it back where the reader stands, and let it answer
  // every later call itself.
  if (ahead) inner_.Seek(position_);
  readAhead_ = false;
  return false;
}

bool ReadAheadFile::SetLength(std::uint64_t length) {
  // Bytes read ahead may lie beyond the new end.
  if (readAhead_ && !Rewind()) return false;
  return inner_.SetLength(length);
}

bool ReadAheadFile::Rewind() {
  const bool ahead = Buffered() != 0;
  blockFill_ = blockTaken_ = 0;
  if (!ahead || inner_.Seek(position_)) return true;
  readAhead_ = false;
  return false;
}

bool ReadAheadFile::FallBackToDirectReads() {
  readAhead_ = false;
  blockFill_ = blockTaken_ = 0;
  return inner_.Seek(position_);
}

}  // namespace zentrel
