#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/path_placeholder.h"
#include "tests/support/memory_file.h"

namespace zentrel::testing {

// What the system does to one file of a TestFileSystem in place of what it should.
struct FileFaults {
  bool opens = true;             // false: opening it fails
  bool identityUnknown = false;  // the system cannot tell which file it is
  bool isPipe = false;
  bool setLengthFails = false;
  bool closeFails = false;
  bool flushCreationFails = false;
  std::optional<int> failingFlush;  // the flush with this number, counted from 0, fails
  // Reads fail from this byte on, as at a bad sector: a read that reaches it delivers what lies before it.
  std::optional<std::uint64_t> unreadableFrom;
};

// One change a program made to a file of a TestFileSystem, in the order made: what a crash-state test
// replays to find every state a crash could leave.
struct FileEvent {
  enum Kind {
    Created,          // opening it for output created it; its folder entry is not yet durable
    Write,            // `bytes` at `offset`
    SetLength,        // the file was made `offset` bytes long
    Flush,            // everything before is durable
    CreationFlushed,  // the folder entry is durable
  } kind;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

// A file system in memory for running a program's driver in-process: files are byte vectors by path, each
// with an identity of its own (a name given with `Alias` shares one), and any of them can meet faults.
class TestFileSystem final : public FileSystem {
 public:
  struct Stored {
    std::vector<std::uint8_t> bytes;
    FileIdentity identity;
    FileFaults faults;
    std::vector<FileEvent> events;
  };

  void Add(const NativePath& path, std::vector<std::uint8_t> bytes) {
    auto stored = std::make_shared<Stored>();
    stored->bytes = std::move(bytes);
    stored->identity = {1, ++lastObject_};
    files_[path.native()] = stored;
  }
  void Alias(const NativePath& alias, const NativePath& path) { files_[alias.native()] = files_.at(path.native()); }
  bool Exists(const NativePath& path) const { return files_.count(path.native()) != 0; }
  const std::vector<std::uint8_t>& Bytes(const NativePath& path) const { return files_.at(path.native())->bytes; }
  FileFaults& Faults(const NativePath& path) { return files_.at(path.native())->faults; }
  const std::vector<FileEvent>& Events(const NativePath& path) const { return files_.at(path.native())->events; }

  std::unique_ptr<OpenFile> OpenForReading(const NativePath& path) override {
    const auto found = files_.find(path.native());
    if (found == files_.end() || !found->second->faults.opens) return Failed();
    return std::make_unique<TestFile>(found->second, false, wholeSectors);
  }
  std::unique_ptr<OpenFile> OpenForOutput(const NativePath& path) override {
    bool created = false;
    if (!Exists(path)) {
      if (!outputsCanBeCreated) return Failed();
      Add(path, {});
      files_.at(path.native())->events.push_back({FileEvent::Created});
      files_.at(path.native())->faults.flushCreationFails = !creationsCanBeMadeDurable;
      created = true;
    }
    const std::shared_ptr<Stored>& stored = files_.at(path.native());
    if (!stored->faults.opens || stored->faults.isPipe) return Failed();
    return std::make_unique<TestFile>(stored, created, wholeSectors);
  }
  std::string LastOpenError() const override { return lastOpenError_; }
  bool RemoveFile(const NativePath& path) override { return files_.erase(path.native()) != 0; }
  std::vector<FileIdentity> StandardStreamIdentities() const override { return standardStreams; }
  std::optional<NativePath> RunningExecutablePath() const override { return runningExecutable; }

  bool outputsCanBeCreated = true;
  // Whether every transfer is checked against the store's whole-sector rule (MemoryFile); off for a
  // program that writes files that are no index, such as a page.
  bool wholeSectors = true;
  bool creationsCanBeMadeDurable = true;
  std::string openError = "Injected failure";
  std::vector<FileIdentity> standardStreams;
#ifdef _WIN32
  std::optional<NativePath> runningExecutable = NativePath(L"C:\\tools\\zentrel-hdr.exe");
#else
  std::optional<NativePath> runningExecutable = NativePath("/tools/zentrel-hdr");
#endif

 private:
  // The stored bytes, read and written through an in-memory file whose content is copied back at every
  // write, so that what a program wrote stays when it closes the file, and a fault keeps what was written
  // before it.
  class TestFile final : public OpenFile {
   public:
    TestFile(std::shared_ptr<Stored> stored, bool created, bool wholeSectors)
        : stored_(std::move(stored)), created_(created), file_(stored_->bytes) {
      file_.wholeSectors = wholeSectors;
    }
    bool Read(void* destination, std::uint32_t count, std::uint32_t& moved) override {
      const std::optional<std::uint64_t> bad = stored_->faults.unreadableFrom;
      if (!bad || file_.position + count <= *bad) return file_.Read(destination, count, moved);
      file_.Read(destination, static_cast<std::uint32_t>(*bad > file_.position ? *bad - file_.position : 0), moved);
      return false;
    }
    bool Write(const void* source, std::uint32_t count, std::uint32_t& moved) override {
      const std::uint64_t offset = file_.position;
      const bool written = file_.Write(source, count, moved);
      stored_->bytes = file_.bytes;
      const auto* from = static_cast<const std::uint8_t*>(source);
      stored_->events.push_back({FileEvent::Write, offset, {from, from + moved}});
      return written;
    }
    bool Seek(std::uint64_t offset) override { return file_.Seek(offset); }
    bool Flush() override {
      if (stored_->faults.failingFlush == flushes_++) return false;
      stored_->events.push_back({FileEvent::Flush});
      return file_.Flush();
    }
    std::optional<std::uint64_t> SizeHint() override { return file_.SizeHint(); }
    std::optional<FileIdentity> Identity() const override {
      if (stored_->faults.identityUnknown) return std::nullopt;
      return stored_->identity;
    }
    bool IsRegular() const override { return !stored_->faults.isPipe; }
    bool IsPipe() const override { return stored_->faults.isPipe; }
    bool SetLength(std::uint64_t length) override {
      if (stored_->faults.setLengthFails) return false;
      const bool set = file_.SetLength(length);
      stored_->bytes = file_.bytes;
      stored_->events.push_back({FileEvent::SetLength, length, {}});
      return set;
    }
    bool created() const override { return created_; }
    bool FlushCreation() override {
      if (!created_) return true;
      if (stored_->faults.flushCreationFails) return false;
      stored_->events.push_back({FileEvent::CreationFlushed});
      return true;
    }
    bool Close() override { return !stored_->faults.closeFails; }

   private:
    std::shared_ptr<Stored> stored_;
    bool created_;
    MemoryFile file_;
    int flushes_ = 0;
  };

  std::unique_ptr<OpenFile> Failed() {
    lastOpenError_ = openError;
    return nullptr;
  }

  std::map<NativeString, std::shared_ptr<Stored>> files_;
  std::uint64_t lastObject_ = 0;
  std::string lastOpenError_;
};

// Standard output and standard error collected as text; a path stands in a message as its native string.
class TestConsole final : public Console {
 public:
  void PrintMessage(std::string_view format) override { output += format; }
  void PrintMessage(std::string_view format, const NativePath& path) override {
    const std::string shown = path.string();
    ForEachMessagePiece(
        format, [this](std::string_view piece) { output += piece; }, [&] { output += shown; });
  }
  void PrintText(std::string_view utf8) override { output += utf8; }
  void PrintErrorText(std::string_view utf8) override { errors += utf8; }
  bool FlushOutput() override { return !outputLost; }
  bool IsThisProcessesOwn() const override { return ownedByThisProcess; }
  bool OpenWithDefaultProgram(const NativePath& path, std::string& problem) override {
    opened.push_back(path);
    problem = openProblem;
    return openProblem.empty();
  }

  std::string output;
  std::string errors;
  bool outputLost = false;
  bool ownedByThisProcess = false;  // as for a file dropped onto the program
  std::vector<NativePath> opened;   // what the program opened with the desktop's default program
  std::string openProblem;          // when not empty, why opening fails
};

}  // namespace zentrel::testing
