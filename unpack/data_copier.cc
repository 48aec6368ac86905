#include "unpack/data_copier.h"

#include <algorithm>

namespace zentrel::unpack {

namespace {

// A file's Write may move fewer bytes than asked; the rest is written on until all are, or it fails.
bool WriteAll(File& file, const std::uint8_t* source, std::uint32_t count) {
  while (count > 0) {
    std::uint32_t moved = 0;
    if (!file.Write(source, count, moved) || moved == 0 || moved > count) return false;
    source += moved;
    count -= moved;
  }
  return true;
}

}  // namespace

std::string_view WriteProblemText(StoreProblem problem) {
  return problem == StoreProblem::TooLarge ? "its file cannot be written: it would pass the file-size limit"
                                           : "its file cannot be written";
}

EntryOutcome DataCopier::OutcomeOf(Result result, EntryStatus whole, const CreatedFile* destination) const {
  switch (result) {
    case Result::Copied:
      return {whole, {}, {}};
    case Result::EndedEarly:
      return {EntryStatus::Failed, "the file ended before its data did", {}};
    case Result::WriteFailed:
      if (destination) {
        // The file-size limit says all there is; any other failure is the system's to explain.
        const StoreProblem problem = destination->problem();
        return {EntryStatus::Failed, WriteProblemText(problem),
                problem == StoreProblem::TooLarge ? std::string() : destination->LastError()};
      }
      break;
    case Result::ReadFailed:
      break;
  }
  return {EntryStatus::Failed, "its data cannot be read from the cache", cache_.LastError()};
}

DataCopier::Result DataCopier::Copy(std::uint64_t offset, std::uint32_t length, File* destination) {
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
    if (destination && moved > 0 && !WriteAll(*destination, buffer_.data(), moved)) return Result::WriteFailed;
    if (moved < piece) return Result::EndedEarly;
    left -= piece;
    progress_.AddBytes(piece);
  }
  return Result::Copied;
}

}  // namespace zentrel::unpack
