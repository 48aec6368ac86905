#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/file.h"
#include "platform/page_memory.h"

namespace zentrel::testing {

// One system call as a File saw it.
struct FileCall {
  enum Kind { Read, Write, Seek, Flush } kind;
  std::uint64_t count;  // bytes asked for, or the offset of a seek
  std::uint64_t moved;  // bytes transferred
  bool operator==(const FileCall&) const = default;
};

// A file held in memory that logs every call made on it. It can also cap each transfer, to show how
// short transfers are handled.
class MemoryFile : public File {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<std::uint8_t> content) : bytes(std::move(content)) {}

  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override {
    if (FailsNow(FileCall::Read, count, transferred)) return false;
    const std::uint64_t available = position < bytes.size() ? bytes.size() - position : 0;
    transferred = static_cast<std::uint32_t>(std::min<std::uint64_t>({count, available, transferLimit}));
    if (transferred != 0) std::memcpy(destination, bytes.data() + position, transferred);
    position += transferred;
    calls.push_back({FileCall::Read, count, transferred});
    return true;
  }

  bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) override {
    if (FailsNow(FileCall::Write, count, transferred)) return false;
    transferred = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, transferLimit));
    if (bytes.size() < position + transferred) bytes.resize(position + transferred);
    if (transferred != 0) std::memcpy(bytes.data() + position, source, transferred);
    position += transferred;
    calls.push_back({FileCall::Write, count, transferred});
    return true;
  }

  bool Seek(std::uint64_t offset) override {
    position = offset;
    calls.push_back({FileCall::Seek, offset, 0});
    return true;
  }

  bool Flush() override {
    calls.push_back({FileCall::Flush, 0, 0});
    return true;
  }

  std::optional<std::uint64_t> SizeHint() override {
    if (!reportsSize) return std::nullopt;
    return bytes.size();
  }

  std::size_t CountCalls(FileCall::Kind kind) const {
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](const FileCall& c) { return c.kind == kind; }));
  }

  std::vector<std::uint8_t> bytes;
  std::uint64_t position = 0;
  // The read or write with this number (counting reads and writes together from 0) fails.
  std::optional<std::size_t> failTransfer;
  std::uint64_t transferLimit = UINT64_MAX;
  bool reportsSize = true;
  std::vector<FileCall> calls;

 private:
  bool FailsNow(FileCall::Kind kind, std::uint32_t count, std::uint32_t& transferred) {
    const bool fails = failTransfer && *failTransfer == transfers_;
    ++transfers_;
    if (fails) {
      transferred = 0;
      calls.push_back({kind, count, 0});
    }
    return fails;
  }
  std::size_t transfers_ = 0;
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
