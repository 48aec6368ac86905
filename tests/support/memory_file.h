#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/page_memory.h"

namespace zentrel::testing {

// One system call as a File saw it.
struct FileCall {
  enum Kind { Read, Write, Seek, Flush, SetLength } kind;
  std::uint64_t count;  // bytes asked for, the offset of a seek, or the length set
  std::uint64_t moved;  // bytes transferred
  bool operator==(const FileCall&) const = default;
};

// What happens when a request breaks the whole-sector rule (see MemoryFile). The test suite makes it fail
// the running test (support/sector_rule_in_tests.cc); anywhere else, the fuzz target among them, the
// program stops with the message, which the fuzzer reports as a crash.
using SectorRuleHandler = void (*)(const std::string& breach);
inline SectorRuleHandler& SectorRuleBreached() {
  static SectorRuleHandler handler = [](const std::string& breach) {
    std::fprintf(stderr, "whole-sector rule broken: %s\n", breach.c_str());
    std::abort();
  };
  return handler;
}

// A file held in memory that logs every call made on it. It can also cap each transfer, to show how
// short transfers are handled.
//
// The store moves an index only in whole 512-byte sectors, and every call made on a MemoryFile is checked
// against that rule:
// - a seek goes to a sector boundary;
// - a read asks for a whole number of sectors. It starts at a sector boundary until a read stopped short
//   of its request (since the last seek); from there on the store goes on where that read ended, asking
//   for the rest of the request rounded down to whole sectors, or for the next refill when the rest was
//   less than a sector (which it takes for the file's end), so every later read starts off the boundaries
//   by the same shortfall;
// - a write asks for a whole number of sectors from a sector boundary, or, after a write that stopped
//   short, for exactly the bytes that write left, from where it stopped, so the request still ends on a
//   boundary.
// Files that are not an index (zentrel-unpack's data reads) turn the check off with `wholeSectors`.
class MemoryFile : public File {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<std::uint8_t> content) : bytes(std::move(content)) {}

  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override {
    CheckTransfer(FileCall::Read, count);
    const std::uint64_t available = position < bytes.size() ? bytes.size() - position : 0;
    transferred = static_cast<std::uint32_t>(std::min<std::uint64_t>({count, available, transferLimit}));
    if (transferred != 0) std::memcpy(destination, bytes.data() + position, transferred);
    NoteTransfer(FileCall::Read, count, transferred);
    return true;
  }

  bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) override {
    CheckTransfer(FileCall::Write, count);
    transferred = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, transferLimit));
    if (bytes.size() < position + transferred) bytes.resize(position + transferred);
    if (transferred != 0) std::memcpy(bytes.data() + position, source, transferred);
    NoteTransfer(FileCall::Write, count, transferred);
    return true;
  }

  bool Seek(std::uint64_t offset) override {
    CheckSeek(offset);
    position = offset;
    ForgetShortStop();
    calls.push_back({FileCall::Seek, offset, 0});
    return true;
  }

  bool Flush() override {
    calls.push_back({FileCall::Flush, 0, 0});
    return true;
  }

  bool SetLength(std::uint64_t length) override {
    bytes.resize(length);
    calls.push_back({FileCall::SetLength, length, 0});
    return true;
  }

  std::optional<std::uint64_t> SizeHint() override {
    if (!reportsSize) return std::nullopt;
    return bytes.size();
  }

  std::size_t CountCalls(FileCall::Kind kind) const {
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const FileCall& c) { return c.kind == kind; }));
  }

  std::vector<std::uint8_t> bytes;
  std::uint64_t position = 0;
  std::uint64_t transferLimit = UINT64_MAX;
  bool reportsSize = true;
  bool wholeSectors = true;
  std::vector<FileCall> calls;

 protected:
  static constexpr std::uint64_t Sector = 512;

  void CheckTransfer(FileCall::Kind kind, std::uint64_t count) const {
    if (!wholeSectors) return;
    const bool fromBoundary = position % Sector == 0;
    const bool continues = shortStop_ && shortStop_->kind == kind && shortStop_->at == position;
    const bool allowed = kind == FileCall::Read
                             ? count % Sector == 0 && (fromBoundary || readStoppedShort_)
                             : (count % Sector == 0 && fromBoundary) || (continues && count == shortStop_->owed);
    if (allowed) return;
    SectorRuleBreached()((kind == FileCall::Read ? "read of " : "write of ") + std::to_string(count) +
                         " bytes at offset " + std::to_string(position) + " (call " + std::to_string(calls.size()) +
                         ")");
  }

  void CheckSeek(std::uint64_t offset) const {
    if (wholeSectors && offset % Sector != 0) {
      SectorRuleBreached()("seek to offset " + std::to_string(offset) + " (call " + std::to_string(calls.size()) + ")");
    }
  }

  void ForgetShortStop() {
    shortStop_.reset();
    readStoppedShort_ = false;
  }

  // Logs a read or write that moved `moved` of `count` bytes, faulty or not, and advances the position.
  void NoteTransfer(FileCall::Kind kind, std::uint64_t count, std::uint32_t moved) {
    position += moved;
    calls.push_back({kind, count, moved});
    shortStop_.reset();
    if (moved < count) shortStop_ = ShortStop{kind, position, count - moved};
    if (moved < count && kind == FileCall::Read) readStoppedShort_ = true;
  }

 private:
  // Where the last read or write stopped short of its request, and the bytes it left.
  struct ShortStop {
    FileCall::Kind kind;
    std::uint64_t at;
    std::uint64_t owed;
  };
  std::optional<ShortStop> shortStop_;
  bool readStoppedShort_ = false;  // since the last seek
};

// Page memory from the heap that counts what is obtained and given back, and can refuse.
class CountingPages : public PageMemory {
 public:
  void* Obtain(std::size_t bytes) override {
    if (refuse) return nullptr;
    ++obtained;
    return new std::uint8_t[bytes]();
  }
  void GiveBack(void* memory, std::size_t) override {
    ++givenBack;
    delete[] static_cast<std::uint8_t*>(memory);
  }
  bool refuse = false;
  int obtained = 0;
  int givenBack = 0;
};

}  // namespace zentrel::testing
