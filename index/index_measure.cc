#include "index/index_measure.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "index/cache_index.h"
#include "index/coding.h"
#include "index/format.h"
#include "index/transfer_buffer.h"

namespace zentrel {
namespace {

// A forward walk over an index through the transfer buffer that hands out nothing it does not need: it
// skips bytes where it can and reads only the names' unit counts. It keeps account of where the file
// stands, where the reads met the file's end, and the length the file reports, so that it can tell an
// index the file cannot hold from a file that stopped delivering early.
class IndexScan {
 public:
  IndexScan(File& file, TransferBuffer& buffer) : file_(file), buffer_(buffer) {
    if (const std::optional<std::uint64_t> size = file.SizeHint()) {
      sizeKnown_ = true;
      size_ = *size;
    }
  }

  // After the header was read with ReadBuffered, which asked for one sector: where that left the file.
  void StartAfterHeader(std::uint64_t position) {
    fileAt_ = buffer_.delivery().bytes;
    if (fileAt_ < SectorSize) end_ = fileAt_;
    position_ = position;
  }

  // Moves past `count` bytes.
  bool Skip(std::uint64_t count) {
    if (!Reach(count)) return false;
    while (count != 0) {
      if (buffer_.fill() == 0) {
        if (SkipBySeek(count)) continue;
        if (failed_ || !Refill(count)) return false;
      }
      const std::uint64_t take = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(buffer_.fill()));
      buffer_.TakeBuffered(static_cast<std::int32_t>(take));
      position_ += take;
      count -= take;
    }
    return true;
  }

  // Moves past the last `count` bytes of the index, which decide nothing: where the file reports a length,
  // that tells whether it holds them; only where it does not, they are read.
  bool SkipLast(std::uint64_t count) {
    if (!sizeKnown_) return Skip(count);
    if (!Reach(count)) return false;
    position_ += count;
    return true;
  }

  // Reads a name's unit count, which may begin in one refill and end in the next.
  bool ReadCount(std::uint16_t& units) {
    if (!Reach(NameCountBytes)) return false;
    std::uint8_t bytes[NameCountBytes];
    std::size_t have = 0;
    while (have < NameCountBytes) {
      if (buffer_.fill() == 0 && !Refill(NameCountBytes - have)) return false;
      const std::size_t take = std::min<std::size_t>(NameCountBytes - have, static_cast<std::size_t>(buffer_.fill()));
      const std::uint8_t* at = buffer_.TakeBuffered(static_cast<std::int32_t>(take));
      std::copy(at, at + take, bytes + have);
      have += take;
      position_ += take;
    }
    units = DecodeFixed16(bytes);
    return true;
  }

  std::uint64_t position() const { return position_; }
  std::uint64_t reach() const { return reach_; }

  // What the scan tells of an index that ends at `indexEnd`, or, after a walk that stopped, of one that
  // reaches at least as far as the walk had to go.
  StoredIndexLength Answer(std::uint64_t indexEnd, StoredIndexLength::Outcome complete) const {
    if (failed_) return {};
    if (end_ < indexEnd) return EndedAt(end_);
    if (sizeKnown_ && size_ < indexEnd) return {.outcome = StoredIndexLength::Outcome::EndsBeyondTheFile};
    return {.outcome = complete, .bytes = indexEnd};
  }

 private:
  // The reads met the file's end at `end`: the index does not fit the file, unless the file reported a
  // greater length, in which case its reads stopped early and nothing is known.
  StoredIndexLength EndedAt(std::uint64_t end) const {
    if (sizeKnown_ && size_ > end) return {};
    return {.outcome = StoredIndexLength::Outcome::EndsBeyondTheFile};
  }

  // The walk goes `count` bytes further, so the index reaches at least that far; false, with no read, when
  // the length the file reports cannot hold that.
  bool Reach(std::uint64_t count) {
    reach_ = position_ + count;
    return !sizeKnown_ || size_ >= reach_;
  }

  // Skips the whole sectors of `count` with one seek, where the length the file reports holds them.
  bool SkipBySeek(std::uint64_t& count) {
    if (!sizeKnown_ || end_ != NoEnd || failed_) return false;
    const std::uint64_t target = position_ + count;
    const std::uint64_t sector = target / SectorSize * SectorSize;
    if (sector <= position_ || size_ < target) return false;
    if (!file_.Seek(sector)) {
      failed_ = true;
      return false;
    }
    position_ = fileAt_ = sector;
    count = target - sector;
    return true;
  }

  // Refills as much as the buffer holds, since a name's count is a few bytes and what follows it is not
  // known until it is read, but no further than the end of the file as its length tells it: a refill the
  // file cannot meet to within a sector fails. Without a length, a refill asks for what is wanted now.
  bool Refill(std::uint64_t wanted) {
    if (end_ != NoEnd) return false;  // the file has delivered all it holds
    const std::uint64_t asked =
        sizeKnown_ ? std::max<std::uint64_t>(size_ > fileAt_ ? size_ - fileAt_ : 0, wanted) : wanted;
    const std::uint64_t chunk = std::min<std::uint64_t>(RoundUpToSector(asked), TransferBufferBytes);
    const std::uint64_t before = buffer_.delivery().bytes;
    const bool read = buffer_.Refill(file_, asked);
    const std::uint64_t arrived = buffer_.delivery().bytes - before;
    if (!read && !buffer_.delivery().endMet) failed_ = true;
    if (!read || arrived < chunk) end_ = fileAt_ + arrived;
    fileAt_ += arrived;
    return read;
  }

  File& file_;
  TransferBuffer& buffer_;
  // Plain fields rather than optionals, which GCC takes for uninitialised in places.
  bool sizeKnown_ = false;
  std::uint64_t size_ = 0;      // the length the file reports
  std::uint64_t position_ = 0;  // the next byte the walk comes to
  std::uint64_t fileAt_ = 0;    // where the file stands: past the bytes buffered
  static constexpr std::uint64_t NoEnd = UINT64_MAX;
  std::uint64_t end_ = NoEnd;  // where the reads met the file's end
  std::uint64_t reach_ = 0;    // how far the index reaches at least, as far as the walk has gone
  bool failed_ = false;
};

}  // namespace

StoredIndexLength MeasureStoredIndex(File& file, PageMemory& pages) {
  TransferBuffer buffer(pages);
  if (!buffer.obtained()) return {};
  IndexScan scan(file, buffer);
  IndexHeader header;
  const bool headerRead = ReadBuffered(file, header.bytes.data(), HeaderBytes, buffer);
  if (!headerRead && !buffer.delivery().endMet) return {};
  scan.StartAfterHeader(HeaderBytes);
  if (!headerRead) return scan.Answer(HeaderBytes, StoredIndexLength::Outcome::Measured);

  switch (header.version()) {
    case IndexVersionCurrent:
      break;
    case IndexVersionShort:
      // The tables begin at offset 64, among the header bytes already read, as Load reads them.
      buffer.StepBack(HeaderBytes - ShortHeaderBytes);
      scan.StartAfterHeader(ShortHeaderBytes);
      break;
    default:
      return scan.Answer(HeaderBytes, StoredIndexLength::Outcome::UnknownVersion);
  }

  const std::uint64_t entries = header.entryCount();
  const std::uint64_t trail = TrailWordBytes * entries;
  const std::uint64_t fixedTables =
      (LeadWordBytes + EntryRecordBytes) * entries + ExtentRecordBytes * header.extentCount();
  if (!scan.Skip(fixedTables)) return scan.Answer(scan.reach(), StoredIndexLength::Outcome::Measured);
  for (std::uint64_t name = 0; name < entries; ++name) {
    std::uint16_t units = 0;
    if (!scan.ReadCount(units) || !scan.Skip(2 * std::uint64_t{units})) {
      return scan.Answer(scan.reach(), StoredIndexLength::Outcome::Measured);
    }
  }
  if (!scan.SkipLast(trail)) return scan.Answer(scan.reach(), StoredIndexLength::Outcome::Measured);
  return scan.Answer(scan.position(), StoredIndexLength::Outcome::Measured);
}

}  // namespace zentrel
