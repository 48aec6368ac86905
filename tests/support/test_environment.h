#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/path_placeholder.h"
#include "platform/staged_output.h"
#include "platform/system/output_directory.h"
#include "platform/system/staging_name.h"
#include "tests/support/memory_file.h"

namespace zentrel::testing {

// What the system does to one file of a TestFileSystem in place of what it should.
struct FileFaults {
  bool opens = true;             // false: opening it fails
  bool identityUnknown = false;  // the system cannot tell which file it is
  bool isPipe = false;
  bool lengthUnknown = false;  // the system does not tell its length (a pipe, a device)
  bool setLengthFails = false;
  bool closeFails = false;
  std::optional<int> failingFlush;  // the flush with this number, counted from 0, fails
  std::optional<int> failingWrite;  // the write with this number, counted from 0, fails (a full disk)
  // Reads fail from this byte on, as at a bad sector: a read that reaches it delivers what lies before it.
  std::optional<std::uint64_t> unreadableFrom;
};

// One change a program made to the files of a TestFileSystem, in the order made: what a crash-state test
// replays to find every state a crash could leave. Files are told apart by their identity's object number.
// A staged output's names live in one folder's worth of entries, whose changes become durable together;
// an output folder's flush (FolderFlushed with a `path`) makes durable the changes of the names in it.
struct FileEvent {
  enum Kind {
    Named,          // `path` now names the new, empty file `object`; the entry is not yet durable
    Write,          // `bytes` at `offset` of `object`
    SetLength,      // `object` was made `offset` bytes long
    Flush,          // everything written to `object` before is durable
    Renamed,        // the file that `path` named is named `to` instead, replacing what `to` named
    Exchanged,      // `path` and `to` swapped their files
    Unnamed,        // `path` names nothing any more
    FolderFlushed,  // every change of names before is durable (of the names in the folder `path`, if one is given)
  } kind;
  std::uint64_t object = 0;
  NativeString path;
  NativeString to;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

// What the system does to the staged outputs of a TestFileSystem (StageOutput) in place of what it should.
struct StagingFaults {
  bool temporaryRefused = false;             // the folder takes no new file, by its permissions: written in place
  FileFaults temporaryFile;                  // what the temporary file meets, as an existing file meets its own
  PlaceOutcome move = PlaceOutcome::Placed;  // Refused or Failed: the move does not happen
  // Called just before the move, to change what stands at the path meanwhile.
  std::function<void(class TestFileSystem&)> beforeMove;
};

// What the system does to the output folders of a TestFileSystem and the files created in them in place of
// what it should. Writes and closes are counted across all the files created, from 0.
struct OutputFaults {
  bool foldersCanBeCreated = true;
  bool filesCanBeCreated = true;
  std::optional<int> failingWrite;  // this write moves nothing and fails
  StoreProblem writeProblem = StoreProblem::Failed;
  std::optional<int> failingClose;  // this close fails (for a replacement: its flush, or its taking the place)
  StoreProblem closeProblem = StoreProblem::Failed;
  std::optional<int> failingFlush;          // this flush of a created file fails, counted across them all from 0
  std::set<NativeString> leadingElsewhere;  // names the system reaches elsewhere (Windows): never replaced
  std::set<NativeString> inUse;             // files open elsewhere, which cannot be removed
};

// A file system in memory for running a program's driver in-process: files are byte vectors by path, each
// with an identity of its own (a name given with `Alias` shares one), and any of them can meet faults.
// Folders and links are paths as well; a link is never followed inside an output folder, as the system's
// are not.
class TestFileSystem final : public FileSystem {
 public:
  struct Stored {
    std::vector<std::uint8_t> bytes;
    FileIdentity identity;
    FileFaults faults;
  };

  void Add(const NativePath& path, std::vector<std::uint8_t> bytes) {
    auto stored = std::make_shared<Stored>();
    stored->bytes = std::move(bytes);
    stored->identity = {1, ++lastObject_};
    files_[path.native()] = stored;
  }
  void Alias(const NativePath& alias, const NativePath& path) { files_[alias.native()] = files_.at(path.native()); }
  void AddFolder(const NativePath& path) { folders_.insert(path.native()); }
  // A symbolic link at `path` to `target`, which need not exist.
  void AddLink(const NativePath& path, const NativePath& target) {
    links_[path.native()] = {target.native(), {1, ++lastObject_}};
  }
  bool Exists(const NativePath& path) const override {
    return files_.count(path.native()) != 0 || folders_.count(path.native()) != 0 || links_.count(path.native()) != 0;
  }
  bool IsFolder(const NativePath& path) const { return folders_.count(path.native()) != 0; }
  bool IsLink(const NativePath& path) const { return links_.count(path.native()) != 0; }
  // Every file, folder and link there is, by path.
  std::set<NativeString> Paths() const {
    std::set<NativeString> paths(folders_.begin(), folders_.end());
    for (const auto& [path, stored] : files_) paths.insert(path);
    for (const auto& [path, link] : links_) paths.insert(path);
    return paths;
  }
  const std::vector<std::uint8_t>& Bytes(const NativePath& path) const { return files_.at(path.native())->bytes; }
  FileFaults& Faults(const NativePath& path) { return files_.at(path.native())->faults; }

  std::unique_ptr<OpenFile> OpenForReading(const NativePath& path) override {
    const auto found = files_.find(path.native());
    if (found == files_.end() || !found->second->faults.opens || CallFails()) return Failed();
    return std::make_unique<TestFile>(*this, found->second);
  }
  std::unique_ptr<OpenFile> OpenStandardInput() override {
    if (!standardInput) return Failed();
    return OpenForReading(*standardInput);
  }
  std::optional<FileIdentity> StandardInputIdentity() const override {
    return standardInput ? IdentityAt(*standardInput) : std::nullopt;
  }
  std::unique_ptr<StagedOutput> StageOutput(const NativePath& path) override {
    // A link is written where it leads; one that leads nowhere is no output.
    NativeString at = path.native();
    for (int hops = 0; links_.count(at) != 0 && hops < 40; ++hops) at = links_.at(at).target;
    const auto found = files_.find(at);
    if (CallFails() || links_.count(at) != 0 || IsFolder(at) || (found == files_.end() && at != path.native())) {
      return Failed();
    }
    if (found != files_.end() && !found->second->faults.opens) return Failed();
    return std::make_unique<TestStagedOutput>(*this, at, found == files_.end() ? nullptr : found->second);
  }
  std::string LastOpenError() const override { return lastOpenError_; }
  std::unique_ptr<OutputFolder> OpenOutputFolder(const NativePath& path, bool& created,
                                                 PlaceProblem& problem) override {
    created = false;
    if (files_.count(path.native()) != 0) {
      problem = PlaceProblem::NotAFolder;
      return nullptr;
    }
    if (!IsFolder(path)) {
      if (!output.foldersCanBeCreated) {
        problem = PlaceProblem::Failed;
        return nullptr;
      }
      AddFolder(path);
      created = true;
    }
    problem = PlaceProblem::None;
    return std::make_unique<TestFolder>(*this, path, created);
  }
  std::vector<FileIdentity> StandardStreamIdentities() const override {
    std::vector<FileIdentity> identities = standardStreams;
    for (const std::optional<FileIdentity>& stream : {streams.output, streams.error}) {
      if (stream) identities.push_back(*stream);
    }
    return identities;
  }
  StandardStreamFiles StandardStreams() const override { return streams; }
  std::optional<FileIdentity> IdentityAt(const NativePath& path) const override {
    NativeString at = path.native();
    if (const auto link = links_.find(at); link != links_.end()) at = link->second.target;
    const auto found = files_.find(at);
    if (found == files_.end() || found->second->faults.isPipe || found->second->faults.identityUnknown) {
      return std::nullopt;
    }
    return found->second->identity;
  }
  // The identity of the file at `path`, for the streams.
  FileIdentity IdentityOf(const NativePath& path) const { return files_.at(path.native())->identity; }
  std::optional<NativePath> RunningExecutablePath() const override { return runningExecutable; }

  // False: a folder takes no new file at all (it does not exist, or the disk has no room for one), so a new
  // output cannot be had. (staging.temporaryRefused is a refusal by permissions, which an existing output
  // answers by being written in place.)
  bool outputsCanBeCreated = true;
  // The file that standard input reads from; none: it does not open.
  std::optional<NativePath> standardInput;
  // False: a change to a folder's names cannot be made durable.
  bool namesCanBeMadeDurable = true;
  StagingFaults staging;
  // Whether every transfer is checked against the store's whole-sector rule (MemoryFile); off for the
  // programs' files that are no index (zentrel-unpack's data copies, a page) and are read and written in
  // any pieces.
  bool readsInWholeSectors = true;
  OutputFaults output;
  // The call of the files (opens, transfers, seeks, flushes, lengths, closes, creations, moves) with this
  // number, counted from 0 across the whole run, fails; `calls` counts them, for a sweep of every call.
  std::optional<std::uint64_t> failingCall;
  std::uint64_t calls = 0;
  // Every change made to the files, in order (FileEvent).
  std::vector<FileEvent> events;
  // The system's words for every fault it meets.
  static constexpr const char* InjectedFailure = "Injected failure";
  std::string openError = InjectedFailure;
  std::vector<FileIdentity> standardStreams;
  StandardStreamFiles streams;  // what standard output and standard error write to, stream by stream
#ifdef _WIN32
  std::optional<NativePath> runningExecutable = NativePath(L"C:\\tools\\zentrel-hdr.exe");
#else
  std::optional<NativePath> runningExecutable = NativePath("/tools/zentrel-hdr");
#endif

 private:
  bool CallFails() { return failingCall == calls++; }

  // The stored bytes, read and written through an in-memory file whose content is copied back at every
  // write, so that what a program wrote stays when it closes the file, and a fault keeps what was written
  // before it. Every change is logged in the file system's events.
  class TestFile final : public OpenFile {
   public:
    TestFile(TestFileSystem& system, std::shared_ptr<Stored> stored)
        : system_(system), stored_(std::move(stored)), file_(stored_->bytes) {
      file_.wholeSectors = system_.readsInWholeSectors;
    }
    bool Read(void* destination, std::uint32_t count, std::uint32_t& moved) override {
      if (system_.CallFails()) return Fail(moved);
      const std::optional<std::uint64_t> bad = stored_->faults.unreadableFrom;
      if (!bad || file_.position + count <= *bad) return file_.Read(destination, count, moved);
      file_.Read(destination, static_cast<std::uint32_t>(*bad > file_.position ? *bad - file_.position : 0), moved);
      failed_ = true;
      return false;
    }
    std::string LastError() const override { return failed_ ? InjectedFailure : std::string(); }
    bool Write(const void* source, std::uint32_t count, std::uint32_t& moved) override {
      if (system_.CallFails() || stored_->faults.failingWrite == writes_++) return Fail(moved);
      const std::uint64_t offset = file_.position;
      const bool written = file_.Write(source, count, moved);
      stored_->bytes = file_.bytes;
      const auto* from = static_cast<const std::uint8_t*>(source);
      system_.events.push_back({FileEvent::Write, stored_->identity.object, {}, {}, offset, {from, from + moved}});
      return written;
    }
    bool Seek(std::uint64_t offset) override {
      if (system_.CallFails()) return false;
      return file_.Seek(offset);
    }
    bool Flush() override {
      if (system_.CallFails() || stored_->faults.failingFlush == flushes_++) {
        failed_ = true;
        return false;
      }
      system_.events.push_back({FileEvent::Flush, stored_->identity.object});
      return file_.Flush();
    }
    std::optional<std::uint64_t> SizeHint() override {
      if (stored_->faults.lengthUnknown) return std::nullopt;
      return file_.SizeHint();
    }
    std::optional<FileIdentity> Identity() const override {
      if (stored_->faults.identityUnknown) return std::nullopt;
      return stored_->identity;
    }
    bool IsRegular() const override { return !stored_->faults.isPipe; }
    bool IsPipe() const override { return stored_->faults.isPipe; }
    bool SetLength(std::uint64_t length) override {
      if (system_.CallFails() || stored_->faults.setLengthFails) return false;
      const bool set = file_.SetLength(length);
      stored_->bytes = file_.bytes;
      system_.events.push_back({FileEvent::SetLength, stored_->identity.object, {}, {}, length});
      return set;
    }
    bool Close() override { return !system_.CallFails() && !stored_->faults.closeFails; }

   private:
    bool Fail(std::uint32_t& moved) {
      moved = 0;
      failed_ = true;
      return false;
    }
    TestFileSystem& system_;
    std::shared_ptr<Stored> stored_;
    MemoryFile file_;
    int flushes_ = 0;
    int writes_ = 0;
    bool failed_ = false;
  };

  // An output staged as the system's is: the new file is written to a temporary file in the folder of the
  // file the path leads to and then takes that file's place, by an exchange of the two names and the
  // removal of the old file, or, for a new output, by a rename; written in place where the folder takes
  // no new file (staging.temporaryRefused).
  class TestStagedOutput final : public StagedOutput {
   public:
    TestStagedOutput(TestFileSystem& system, NativeString path, std::shared_ptr<Stored> existing)
        : system_(system), path_(std::move(path)), checked_(existing ? existing->identity : FileIdentity{}) {
      if (existing) existing_ = std::make_unique<TestFile>(system_, std::move(existing));
    }
    ~TestStagedOutput() override { Abandon(); }
    OpenFile* existing() override { return existing_.get(); }
    File* Start() override {
      if (system_.staging.temporaryRefused) return InPlace();
      if (!system_.outputsCanBeCreated || system_.CallFails()) return nullptr;
      const NativePath at(path_);
      temporaryPath_ =
          (at.parent_path() / StagingName(at.filename().native(), static_cast<std::uint32_t>(++system_.lastObject_)))
              .native();
      system_.Add(temporaryPath_, {});
      const std::shared_ptr<Stored>& stored = system_.files_.at(temporaryPath_);
      stored->faults = system_.staging.temporaryFile;
      system_.events.push_back({FileEvent::Named, stored->identity.object, temporaryPath_});
      temporary_ = std::make_unique<TestFile>(system_, stored);
      return temporary_.get();
    }
    bool inPlace() const override { return inPlace_; }
    File* StartInPlace() override {
      RemoveTemporary();
      return InPlace();
    }
    PlaceOutcome Place() override {
      if (inPlace_) return existing_->Flush() && existing_->Close() ? PlaceOutcome::Placed : PlaceOutcome::Failed;
      if (!temporary_->Flush() || !temporary_->Close()) return Removed(PlaceOutcome::Failed);
      if (system_.staging.beforeMove) system_.staging.beforeMove(system_);
      if (system_.staging.move != PlaceOutcome::Placed) return Removed(system_.staging.move);
      if (system_.CallFails()) return Removed(PlaceOutcome::Failed);
      const auto there = system_.files_.find(path_);
      const bool changed = existing_ ? there == system_.files_.end() || !(there->second->identity == checked_)
                                     : there != system_.files_.end() || system_.links_.count(path_) != 0;
      if (changed) return Removed(PlaceOutcome::Changed);
      if (existing_) {
        std::swap(system_.files_.at(path_), system_.files_.at(temporaryPath_));
        system_.events.push_back({FileEvent::Exchanged, 0, temporaryPath_, path_});
        Unname(temporaryPath_);
      } else {
        system_.files_[path_] = system_.files_.at(temporaryPath_);
        system_.files_.erase(temporaryPath_);
        system_.events.push_back({FileEvent::Renamed, 0, temporaryPath_, path_});
      }
      temporaryPath_.clear();
      temporary_.reset();
      if (!system_.namesCanBeMadeDurable || system_.CallFails()) return PlaceOutcome::Failed;
      system_.events.push_back({FileEvent::FolderFlushed});
      return PlaceOutcome::Placed;
    }
    void Abandon() override { RemoveTemporary(); }
    std::string LastError() const override { return InjectedFailure; }

   private:
    File* InPlace() {
      if (!existing_) return nullptr;
      inPlace_ = true;
      return existing_.get();
    }
    void Unname(const NativeString& path) {
      system_.files_.erase(path);
      system_.events.push_back({FileEvent::Unnamed, 0, path});
    }
    void RemoveTemporary() {
      if (temporaryPath_.empty()) return;
      temporary_.reset();
      Unname(temporaryPath_);
      temporaryPath_.clear();
    }
    PlaceOutcome Removed(PlaceOutcome outcome) {
      RemoveTemporary();
      return outcome;
    }

    TestFileSystem& system_;
    NativeString path_;
    FileIdentity checked_;
    std::unique_ptr<TestFile> existing_;
    NativeString temporaryPath_;
    std::unique_ptr<TestFile> temporary_;
    bool inPlace_ = false;
  };

  struct FailedOpen {
    TestFileSystem& system;
    template <typename Opened>
    operator std::unique_ptr<Opened>() const {
      system.lastOpenError_ = system.openError;
      return nullptr;
    }
  };
  FailedOpen Failed() { return {*this}; }

  class TestExistingFile final : public ExistingFile {
   public:
    TestExistingFile(NativeString path, std::optional<FileIdentity> identity, std::optional<FileIdentity> reached)
        : path(std::move(path)), identity_(identity), reached_(reached) {}
    const std::optional<FileIdentity>& identity() const override { return identity_; }
    const std::optional<FileIdentity>& reached() const override { return reached_; }
    NativeString path;

   private:
    std::optional<FileIdentity> identity_, reached_;
  };

  // A created file, written at its own path; a replacement is written under a temporary path and put in
  // the place of the file it replaces (a link there is replaced as a link) when it closes.
  class TestCreatedFile final : public CreatedFile {
   public:
    TestCreatedFile(TestFileSystem& system, NativeString path, std::optional<NativeString> replaces)
        : system_(system), path_(std::move(path)), replaces_(std::move(replaces)) {
      system_.Add(path_, {});
      stored_ = system_.files_.at(path_);
      system_.events.push_back({FileEvent::Named, stored_->identity.object, path_});
    }
    ~TestCreatedFile() override {
      if (!settled_) Discard();
    }
    bool Read(void*, std::uint32_t, std::uint32_t& moved) override {
      moved = 0;
      return false;
    }
    bool Write(const void* source, std::uint32_t count, std::uint32_t& moved) override {
      moved = 0;
      if (system_.output.failingWrite == system_.writes_++) {
        problem_ = system_.output.writeProblem;
        return false;
      }
      const auto* from = static_cast<const std::uint8_t*>(source);
      if (stored_->bytes.size() < position_ + count) stored_->bytes.resize(position_ + count);
      std::copy(from, from + count, stored_->bytes.begin() + static_cast<std::ptrdiff_t>(position_));
      system_.events.push_back({FileEvent::Write, stored_->identity.object, {}, {}, position_, {from, from + count}});
      position_ += count;
      moved = count;
      flushed_ = false;
      return true;
    }
    bool Seek(std::uint64_t offset) override {
      position_ = offset;
      return true;
    }
    bool SetLength(std::uint64_t length) override {
      stored_->bytes.resize(length);
      system_.events.push_back({FileEvent::SetLength, stored_->identity.object, {}, {}, length});
      flushed_ = false;
      return true;
    }
    // Called from several threads at once, as the system's is.
    bool Flush() override {
      const std::lock_guard<std::mutex> lock(system_.flushes_);
      if (system_.output.failingFlush == system_.fileFlushes_++) {
        problem_ = StoreProblem::Failed;
        return false;
      }
      system_.events.push_back({FileEvent::Flush, stored_->identity.object});
      flushed_ = true;
      return true;
    }
    std::optional<FileIdentity> Identity() const override { return stored_->identity; }
    bool Close() override {
      if (settled_) return problem_ == StoreProblem::None;
      if (system_.output.failingClose == system_.closes_++) {
        problem_ = system_.output.closeProblem;
        Discard();
        return false;
      }
      if (problem_ != StoreProblem::None) {
        Discard();
        return false;
      }
      settled_ = true;
      if (replaces_) {
        // Flushed first, as the system's is, unless a Flush has done it since the last write.
        if (!flushed_) system_.events.push_back({FileEvent::Flush, stored_->identity.object});
        system_.files_.erase(path_);
        system_.links_.erase(*replaces_);
        system_.files_[*replaces_] = stored_;
        system_.events.push_back({FileEvent::Renamed, 0, path_, *replaces_});
      }
      return true;
    }
    void Discard() override {
      if (settled_ && problem_ == StoreProblem::None) return;
      settled_ = true;
      system_.files_.erase(path_);
      system_.events.push_back({FileEvent::Unnamed, 0, path_});
    }
    StoreProblem problem() const override { return problem_; }
    std::string LastError() const override { return problem_ == StoreProblem::None ? std::string() : InjectedFailure; }

   private:
    TestFileSystem& system_;
    NativeString path_;
    std::optional<NativeString> replaces_;
    std::shared_ptr<Stored> stored_;
    std::uint64_t position_ = 0;
    bool settled_ = false;
    bool flushed_ = false;
    StoreProblem problem_ = StoreProblem::None;
  };

  class TestFolder final : public OutputFolder {
   public:
    TestFolder(TestFileSystem& system, NativePath path, bool created)
        : system_(system), path_(std::move(path)), created_(created) {}
    std::unique_ptr<OutputFolder> OpenOrCreateFolder(const NativeString& name, PlaceProblem& problem) override {
      const NativePath path = path_ / name;
      problem = system_.IsLink(path)                  ? PlaceProblem::Link
                : system_.files_.count(path.native()) ? PlaceProblem::NotAFolder
                : system_.IsFolder(path)              ? PlaceProblem::None
                : !system_.output.foldersCanBeCreated ? PlaceProblem::Failed
                                                      : PlaceProblem::None;
      if (problem != PlaceProblem::None) return nullptr;
      const bool created = !system_.IsFolder(path);
      system_.AddFolder(path);
      return std::make_unique<TestFolder>(system_, path, created);
    }
    bool created() const override { return created_; }
    bool FlushNames() override {
      const std::lock_guard<std::mutex> lock(system_.flushes_);
      if (!system_.namesCanBeMadeDurable) return false;
      system_.events.push_back({FileEvent::FolderFlushed, 0, path_.native()});
      return true;
    }
    void RemoveIfEmpty() override {
      if (!created_) return;
      for (const NativeString& other : system_.Paths()) {
        if (NativePath(other).parent_path() == path_) return;
      }
      system_.folders_.erase(path_.native());
    }
    std::unique_ptr<CreatedFile> CreateNewFile(const NativeString& name, PlaceProblem& problem) override {
      const NativePath path = path_ / name;
      problem = system_.Exists(path)                ? PlaceProblem::Exists
                : !system_.output.filesCanBeCreated ? PlaceProblem::Failed
                                                    : PlaceProblem::None;
      if (problem != PlaceProblem::None) return nullptr;
      return std::make_unique<TestCreatedFile>(system_, path.native(), std::nullopt);
    }
    std::unique_ptr<ExistingFile> OpenExistingFile(const NativeString& name, PlaceProblem& problem) override {
      const NativePath path = path_ / name;
      problem = PlaceProblem::None;
      if (system_.IsFolder(path)) {
        problem = PlaceProblem::AFolder;
      } else if (system_.output.leadingElsewhere.count(name) != 0) {
        problem = PlaceProblem::Link;
      } else if (const auto link = system_.links_.find(path.native()); link != system_.links_.end()) {
        const auto target = system_.files_.find(link->second.target);
        return std::make_unique<TestExistingFile>(
            path.native(), link->second.identity,
            target == system_.files_.end() ? std::nullopt : std::optional<FileIdentity>(target->second->identity));
      } else if (const auto file = system_.files_.find(path.native()); file != system_.files_.end()) {
        return std::make_unique<TestExistingFile>(path.native(), file->second->identity, file->second->identity);
      } else {
        problem = PlaceProblem::Failed;
      }
      return nullptr;
    }
    std::unique_ptr<CreatedFile> CreateReplacement(std::unique_ptr<ExistingFile> old, PlaceProblem& problem) override {
      const NativeString replaced = static_cast<const TestExistingFile&>(*old).path;
      const NativePath name = NativePath(replaced).filename();
      problem = system_.output.inUse.count(name.native()) ? PlaceProblem::InUse
                : !system_.output.filesCanBeCreated       ? PlaceProblem::Failed
                                                          : PlaceProblem::None;
      if (problem != PlaceProblem::None) return nullptr;
      // Named as the system's temporary files are, the first such name that is free.
      NativePath temporary;
      while (temporary.empty() || system_.Exists(temporary)) temporary = path_ / NextTemporaryFileName();
      return std::make_unique<TestCreatedFile>(system_, temporary.native(), replaced);
    }

   private:
    TestFileSystem& system_;
    NativePath path_;
    bool created_;
  };

  struct Link {
    NativeString target;
    FileIdentity identity;
  };

  std::map<NativeString, std::shared_ptr<Stored>> files_;
  std::set<NativeString> folders_;
  std::map<NativeString, Link> links_;
  int writes_ = 0;
  int closes_ = 0;
  int fileFlushes_ = 0;
  std::mutex flushes_;  // the created files' flushes and the folders' come from several threads at once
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
  void KeepLineFeedsAsGiven() override { lineFeedsAsGiven = true; }
  bool ErrorIsTerminal() const override { return errorIsTerminal; }
  bool OutputIsTerminal() const override { return outputIsTerminal; }
  bool OutputClosedAtStart() const override { return outputClosedAtStart; }
  bool TakesUnicode() const override { return takesUnicode; }

  std::string output;
  std::string errors;
  bool outputLost = false;
  bool errorIsTerminal = false;
  bool outputIsTerminal = false;
  bool outputClosedAtStart = false;  // and the null device since: what is printed reaches nobody
  bool lineFeedsAsGiven = false;
  bool takesUnicode = true;  // as in a UTF-8 locale
};

// A desktop that remembers what was asked of it.
class TestDesktop final : public Desktop {
 public:
  bool WindowIsThisProcessesOwn() const override { return ownedByThisProcess; }
  void HoldWindowIfOwnedByThisProcess() override { held = ownedByThisProcess; }
  bool OpenWithDefaultProgram(const NativePath& path, std::string& problem) override {
    opened.push_back(path);
    problem = openProblem;
    return openProblem.empty();
  }

  bool ownedByThisProcess = false;  // as for a file dropped onto the program
  bool held = false;
  std::vector<NativePath> opened;  // what the program opened with the desktop's default program
  std::string openProblem;         // when not empty, why opening fails
};

}  // namespace zentrel::testing
