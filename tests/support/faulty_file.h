#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/memory_file.h"

namespace zentrel::testing {

// What the system does to one call in place of carrying it out.
struct Fault {
  enum Kind {
    Fail,         // reports a failure and moves nothing (a seek leaves the position where it was)
    MoveNothing,  // reports success with 0 bytes moved
    MoveShort,    // moves at most `limit` bytes and reports what it moved
  } kind;
  std::uint32_t limit = 0;

  std::string Describe() const {
    switch (kind) {
      case Fail:
        return "fails";
      case MoveNothing:
        return "moves nothing";
      case MoveShort:
        return "moves at most " + std::to_string(limit) + " bytes";
    }
    return {};
  }
};

// An in-memory file whose calls meet the faults scheduled for them. Calls are numbered in the order they
// are made, reads, writes, seeks, flushes and lengths together, from 0; the call log and the content are MemoryFile's,
// so a test first runs an operation cleanly to learn its calls, then runs it again with a fault at each.
class FaultyFile : public MemoryFile {
 public:
  using MemoryFile::MemoryFile;

  void Schedule(std::size_t call, Fault fault) { faults_[call] = fault; }

  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override {
    return Transfer(FileCall::Read, count, transferred,
                    [&] { return MemoryFile::Read(destination, count, transferred); });
  }

  bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) override {
    return Transfer(FileCall::Write, count, transferred, [&] { return MemoryFile::Write(source, count, transferred); });
  }

  bool Seek(std::uint64_t offset) override {
    if (!FailsNow()) return MemoryFile::Seek(offset);
    CheckSeek(offset);
    calls.push_back({FileCall::Seek, offset, 0});
    return false;
  }

  bool Flush() override {
    if (!FailsNow()) return MemoryFile::Flush();
    calls.push_back({FileCall::Flush, 0, 0});
    return false;
  }

  bool SetLength(std::uint64_t length) override {
    if (!FailsNow()) return MemoryFile::SetLength(length);
    calls.push_back({FileCall::SetLength, length, 0});
    return false;
  }

 private:
  // Seeks, flushes and lengths move no bytes: the only fault they can meet is a failure.
  bool FailsNow() {
    const auto fault = faults_.find(callsMade_++);
    return fault != faults_.end() && fault->second.kind == Fault::Fail;
  }

  template <typename Carry>
  bool Transfer(FileCall::Kind kind, std::uint32_t count, std::uint32_t& transferred, Carry carry) {
    const auto fault = faults_.find(callsMade_++);
    if (fault == faults_.end()) return carry();
    switch (fault->second.kind) {
      case Fault::Fail:
      case Fault::MoveNothing:
        CheckTransfer(kind, count);
        transferred = 0;
        NoteTransfer(kind, count, 0);
        return fault->second.kind == Fault::MoveNothing;
      case Fault::MoveShort: {
        const std::uint64_t unlimited = transferLimit;
        transferLimit = std::min<std::uint64_t>(unlimited, fault->second.limit);
        const bool carried = carry();
        transferLimit = unlimited;
        return carried;
      }
    }
    return false;
  }

  std::map<std::size_t, Fault> faults_;
  std::size_t callsMade_ = 0;
};

}  // namespace zentrel::testing
