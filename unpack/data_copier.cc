#include "unpack/data_copier.h"

#include <algorithm>

namespace zentrel::unpack {

DataCopier::Result DataCopier::Copy(std::uint64_t offset, std::uint32_t length, CreatedFile* destination) {
  if (length == 0) return Result::Copied;
  if (position_ != offset) {
    position_.reset();
    if (!cache_.Seek(offset)) return Result::ReadFailed;
    position_ = offset;
  }
  for (std::uint32_t left = length; left > 0;) {
    const std::uint32_t piece = std::min(left, PieceBytes);
    std::uint32_t moved = 0;
    if (!cache_.Read(buffer_.data(), piece, moved)) {
      position_.reset();
      return Result::ReadFailed;
    }
    *position_ += moved;
    if (destination && moved > 0 && !destination->WriteAll(buffer_.data(), moved)) return Result::WriteFailed;
    if (moved < piece) return Result::EndedEarly;
    left -= piece;
    progress_.AddBytes(piece);
  }
  return Result::Copied;
}

}  // namespace zentrel::unpack
