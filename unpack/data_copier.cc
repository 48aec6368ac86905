#include "unpack/data_copier.h"

#include <algorithm>

namespace zentrel::unpack {

std::string_view WriteProblemText(StoreProblem problem) {
  return problem == StoreProblem::TooLarge ? "its file cannot be written: it would pass the file-size limit"
                                           : "its file cannot be written";
}

std::string SystemWordsOf(const CreatedFile& file) {
  // The file-size limit says all there is; any other failure is the system's to explain.
  return file.problem() == StoreProblem::TooLarge ? std::string() : file.LastError();
}

EntryOutcome DataCopier::OutcomeOf(Result result, EntryStatus whole, const CreatedFile* destination) const {
  switch (result) {
    case Result::Copied:
      return {whole, {}, {}};
    case Result::EndedEarly:
      return {EntryStatus::Failed, "the file ended before its data did", {}};
    case Result::WriteFailed:
      if (destination) {
        return {EntryStatus::Failed, WriteProblemText(destination->problem()), SystemWordsOf(*destination)};
      }
      break;
    case Result::ReadFailed:
      break;
  }
  return {EntryStatus::Failed, "its data cannot be read from the cache", cache_.LastError()};
}

DataCopier::Result DataCopier::Copy(std::uint64_t offset, std::uint32_t length, File* destination) {
  std::uint64_t at = offset;
  std::uint32_t left = length;
  const bool inReadStretch = !destination && offset >= readFrom_ && offset <= readTo_ && readTo_ > readFrom_;
  if (inReadStretch) {
    // Bytes that an earlier entry read whole are known to be there and readable.
    const auto known = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, readTo_ - offset));
    at += known;
    left -= known;
    progress_.AddBytes(known);
  }
  const Result result = CopyFrom(at, left, destination);
  if (!destination && result == Result::Copied) {
    if (inReadStretch) {
      readTo_ = std::max(readTo_, offset + length);
    } else {
      readFrom_ = offset;
      readTo_ = offset + length;
    }
  }
  return result;
}

DataCopier::Result DataCopier::CopyFrom(std::uint64_t at, std::uint32_t left, File* destination) {
  while (left > 0) {
    bool ended = false;
    if (!Holds(at) && !Fill(at, left, ended)) return Result::ReadFailed;
    const auto count =
        Holds(at) ? static_cast<std::uint32_t>(std::min<std::uint64_t>(left, windowStart_ + windowBytes_ - at)) : 0;
    if (destination && count > 0 && !WriteAll(*destination, buffer_.data() + (at - windowStart_), count)) {
      return Result::WriteFailed;
    }
    if (ended && count < left) return Result::EndedEarly;
    at += count;
    left -= count;
    progress_.AddBytes(count);
  }
  return Result::Copied;
}

bool DataCopier::Fill(std::uint64_t at, std::uint32_t left, bool& ended) {
  windowBytes_ = 0;
  // A little way ahead of the file's position, the gap is read through rather than sought over.
  const bool readThrough = position_ && *position_ <= at && at - *position_ < PieceBytes / 2;
  const std::uint64_t from = readThrough ? *position_ : at;
  if (!readThrough && !SeekTo(at)) return false;
  if (ReadInto(from, PieceBytes, ended)) return true;
  // A read that took in more than this entry's bytes may have met a bad sector under another entry's data:
  // this entry's own bytes are read again alone, so that only an entry whose data is unreadable fails.
  const bool beyondEntry = from < at || at + left < from + PieceBytes;
  return beyondEntry && SeekTo(at) && ReadInto(at, std::min(left, PieceBytes), ended);
}

bool DataCopier::SeekTo(std::uint64_t offset) {
  if (position_ == offset) return true;
  position_.reset();
  if (!cache_.Seek(offset)) return false;
  position_ = offset;
  return true;
}

bool DataCopier::ReadInto(std::uint64_t from, std::uint32_t count, bool& ended) {
  std::uint32_t moved = 0;
  if (!cache_.Read(buffer_.data(), count, moved)) {
    position_.reset();
    return false;
  }
  windowStart_ = from;
  windowBytes_ = moved;
  *position_ += moved;
  ended = moved < count;  // a regular file delivers less only at its end
  return true;
}

}  // namespace zentrel::unpack
