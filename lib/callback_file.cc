#include "lib/callback_file.h"

namespace zentrel::library {

CallbackFile::~CallbackFile() {
  if (callbacks_.close != nullptr) callbacks_.close(callbacks_.context);
}

bool CallbackFile::Read(void* destination, std::uint32_t count, std::uint32_t& transferred) {
  transferred = 0;
  std::size_t moved = 0;
  if (callbacks_.read(callbacks_.context, destination, count, &moved) != 0) return Failed("the read callback failed");
  // A callback that claims more than it was given wrote beyond the buffer or miscounted: neither is a read.
  if (moved > count) return Failed("the read callback reported more bytes than were asked for");
  transferred = static_cast<std::uint32_t>(moved);
  return true;
}

bool CallbackFile::Write(const void*, std::uint32_t, std::uint32_t& transferred) {
  transferred = 0;
  return Failed("the callbacks' file is only read");
}

bool CallbackFile::Seek(std::uint64_t offset) {
  if (callbacks_.seek == nullptr) return Failed("the file has no seek callback");
  if (callbacks_.seek(callbacks_.context, offset) != 0) return Failed("the seek callback failed");
  return true;
}

std::optional<std::uint64_t> CallbackFile::SizeHint() {
  // Asked once: the answer sizes allocations only, and a file read forward does not change its length.
  if (!sizeAsked_) {
    sizeAsked_ = true;
    std::uint64_t size = 0;
    if (callbacks_.size != nullptr && callbacks_.size(callbacks_.context, &size) == 0) size_ = size;
  }
  return size_;
}

}  // namespace zentrel::library
