#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/file.h"

namespace zentrel {

// A file whose reads are served from large blocks read ahead of them, so that a reader asking for a few
// hundred bytes at a time costs the system one call per block instead of one per request.
//
// Every read returns what the file itself would have returned at that position: the same bytes, the same
// count, the end in the same place. That holds only for a file whose reads can be repeated, a regular
// file; for a pipe or a device (`readAhead` false) every call goes straight through. The wrapper starts at
// `startOffset`, the file's position when wrapped, and keeps writes and seeks exact: a write or a seek
// first puts the file back where the reader stands.
class ReadAheadFile final : public File {
 public:
  static constexpr std::uint32_t DefaultBlockBytes = 0x80000;

  ReadAheadFile(File& inner, bool readAhead, std::uint64_t startOffset = 0,
                std::uint32_t blockBytes = DefaultBlockBytes);
  ~ReadAheadFile() override;
  ReadAheadFile(const ReadAheadFile&) = delete;
  ReadAheadFile& operator=(const ReadAheadFile&) = delete;

  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override;
  bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) override;
  bool Seek(std::uint64_t offset) override;
  bool SetLength(std::uint64_t length) override;
  bool Flush() override { return inner_.Flush(); }
  std::optional<std::uint64_t> SizeHint() override { return inner_.SizeHint(); }
  std::string LastError() const override { return inner_.LastError(); }

 private:
  std::uint32_t Buffered() const { return blockFill_ - blockTaken_; }
  // Drops the block and moves the file back to where the reader stands; the file is then ahead of it no
  // more, as a direct call expects.
  bool Rewind();
  // Reads what `count` still owes beyond `transferred` straight into `out`.
  bool ReadStraight(std::uint8_t* out, std::uint32_t count, std::uint32_t& transferred);
  // Stops reading ahead for good, with the file at the reader's position: after a read-ahead that the
  // file refused, every call goes to the file as asked, so that it answers as it would have.
  bool FallBackToDirectReads();

  File& inner_;
  bool readAhead_;
  std::uint64_t position_;  // where the reader stands; the file itself is Buffered() bytes further on
  std::uint32_t blockBytes_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::uint32_t blockFill_ = 0;
  std::uint32_t blockTaken_ = 0;
};

}  // namespace zentrel
