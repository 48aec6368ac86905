#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file.h"
#include "platform/output_folder.h"
#include "unpack/entry_plan.h"
#include "unpack/progress_line.h"

namespace zentrel::unpack {

// Moves entries' data out of the cache in large pieces: one read per megabyte, whatever the block size, and
// one write per entry's megabyte. Entries are best copied in the order of their data, so that the reads
// run forward through the file: a read takes the megabyte ahead, which holds the data of many small
// entries, and a seek is made only where the next entry lies further ahead or behind.
class DataCopier {
 public:
  static constexpr std::uint32_t PieceBytes = 1 << 20;

  DataCopier(File& cache, ProgressLine& progress) : cache_(cache), progress_(progress), buffer_(PieceBytes) {}

  enum class Result { Copied, ReadFailed, EndedEarly, WriteFailed };

  // The `length` bytes at `offset` of the cache, written to `destination` at its current position, or only
  // read when it is null. Read only, entries that come in the order of their data have each byte read at
  // most once, however many of them share it: what an earlier entry read whole needs no reading again.
  Result Copy(std::uint64_t offset, std::uint32_t length, File* destination);

  // What a copy came to for its entry: `whole` (Written or Tested) when every byte arrived, Failed with the
  // reason otherwise, and the system's words for a failed read (the cache's) or write (`destination`'s).
  EntryOutcome OutcomeOf(Result result, EntryStatus whole, const CreatedFile* destination) const;

 private:
  // Copy's work for the `left` bytes from `at` on, every one of them read.
  Result CopyFrom(std::uint64_t at, std::uint32_t left, File* destination);
  // Whether the buffer holds the byte at `offset` of the cache.
  bool Holds(std::uint64_t offset) const { return offset >= windowStart_ && offset - windowStart_ < windowBytes_; }
  // Fills the buffer with the cache's bytes from `at` on (or from a little before it), for an entry that
  // has `left` bytes to go from there; false when they cannot be read, `ended` when the file ended.
  bool Fill(std::uint64_t at, std::uint32_t left, bool& ended);
  bool SeekTo(std::uint64_t offset);
  // Reads `count` bytes at the file position, which is `from`, into the buffer.
  bool ReadInto(std::uint64_t from, std::uint32_t count, bool& ended);

  File& cache_;
  ProgressLine& progress_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t windowStart_ = 0;  // the buffer holds the cache's bytes [windowStart_, + windowBytes_)
  std::uint32_t windowBytes_ = 0;
  std::optional<std::uint64_t> position_;  // where the cache's file position is, when known
  // The stretch [readFrom_, readTo_) of the cache that the entries only read so far have read without a
  // fault, the last one that began after the one before it ended.
  std::uint64_t readFrom_ = 0;
  std::uint64_t readTo_ = 0;
};

// Why an entry's file could not be written, for its outcome.
std::string_view WriteProblemText(StoreProblem problem);
// The system's words for why `file` failed, for an outcome's systemReason; none for the file-size limit,
// which WriteProblemText says whole.
std::string SystemWordsOf(const CreatedFile& file);

}  // namespace zentrel::unpack
