#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_identity.h"
#include "platform/native_path.h"
#include "platform/output_folder.h"
#include "platform/system/interruption.h"
#include "platform/system/native_handle.h"

// Internal to platform/: the system's output folders, which the programs reach through their environment's
// FileSystem::OpenOutputFolder (environment.h).

namespace zentrel {

class SystemOutputFolder;

// An ExistingFile as the system found it. On Windows it is held open from then on.
class SystemExistingFile final : public ExistingFile {
 public:
  using Handle = NativeHandle;
  ~SystemExistingFile() override;
  SystemExistingFile(const SystemExistingFile&) = delete;
  SystemExistingFile& operator=(const SystemExistingFile&) = delete;

  const std::optional<FileIdentity>& identity() const override { return identity_; }
  const std::optional<FileIdentity>& reached() const override { return reached_; }

 private:
  friend class SystemOutputFolder;
  friend class SystemCreatedFile;
  SystemExistingFile(Handle handle, NativeString name, bool removable)
      : handle_(handle), name_(std::move(name)), removable_(removable) {}
  // The file held open, and whether it may be removed through that handle: Windows's, which POSIX, acting
  // by name relative to the folder, has no use for.
  [[maybe_unused]] Handle handle_;
  NativeString name_;
  [[maybe_unused]] bool removable_;
  std::optional<FileIdentity> identity_;
  std::optional<FileIdentity> reached_;
};

// A CreatedFile of the system, open for writing only.
class SystemCreatedFile final : public CreatedFile {
 public:
  using Handle = NativeHandle;
  ~SystemCreatedFile() override;
  SystemCreatedFile(const SystemCreatedFile&) = delete;
  SystemCreatedFile& operator=(const SystemCreatedFile&) = delete;

  // Opened for writing only, the file refuses reads.
  bool Read(void*, std::uint32_t, std::uint32_t& transferred) override {
    transferred = 0;
    return false;
  }
  // Writes all `count` bytes at the current position; false when the system refuses some of them.
  bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) override;
  bool Seek(std::uint64_t offset) override;
  bool SetLength(std::uint64_t length) override;
  bool Flush() override;

  std::optional<FileIdentity> Identity() const override;
  bool Close() override;
  void Discard() override;
  StoreProblem problem() const override { return problem_; }
  std::string LastError() const override { return error_; }

 private:
  friend class SystemOutputFolder;
  // Records why the data could not be stored, with the system's words for it.
  void Fail(StoreProblem problem);
  SystemCreatedFile(Handle handle, const SystemOutputFolder& folder, NativeString name, UnfinishedFile unfinished,
                    std::unique_ptr<SystemExistingFile> replaced = nullptr);
  bool PutInPlace();

  Handle handle_;
  UnfinishedFile unfinished_;  // removed if the run is interrupted before the file is whole
  const SystemOutputFolder& folder_;
  NativeString name_;  // its name now: the final one for a new file, the temporary one for a replacement
  std::unique_ptr<SystemExistingFile> replaced_;
  bool open_ = true;
  bool settled_ = false;  // closed or discarded
  bool flushed_ = false;  // on the disk as it is now: Close need not flush it again
  StoreProblem problem_ = StoreProblem::None;
  std::string error_;
};

// An OutputFolder of the system.
//
// Each folder is an open descriptor or handle, and every name is resolved relative to it, one component at
// a time: on POSIX with openat and O_NOFOLLOW, on Windows with NtCreateFile relative to the handle and
// FILE_OPEN_REPARSE_POINT, an entry that existed checked to be what the folder's listing and the system say
// it is before anything is written through it (JudgeEntry, entry_evidence.h: a file system may follow a
// link without reporting one, as Wine does with the host's links).
//
// A folder keeps only its own name and its parent, which must stay open as long as it does, so that a tree
// of any depth costs a handle and a name a level.
class SystemOutputFolder final : public OutputFolder {
 public:
  using Handle = NativeHandle;
  // The folder at `path`, created first when it does not exist (its parent must). The path is the user's
  // own choice, so links on the way to it are followed like any path the user names.
  static std::unique_ptr<SystemOutputFolder> OpenOrCreate(const NativePath& path, bool& created, PlaceProblem& problem);

  ~SystemOutputFolder() override;
  SystemOutputFolder(const SystemOutputFolder&) = delete;
  SystemOutputFolder& operator=(const SystemOutputFolder&) = delete;

  std::unique_ptr<OutputFolder> OpenOrCreateFolder(const NativeString& name, PlaceProblem& problem) override;
  std::unique_ptr<CreatedFile> CreateNewFile(const NativeString& name, PlaceProblem& problem) override;
  std::unique_ptr<ExistingFile> OpenExistingFile(const NativeString& name, PlaceProblem& problem) override;
  std::unique_ptr<CreatedFile> CreateReplacement(std::unique_ptr<ExistingFile> old, PlaceProblem& problem) override;
  bool FlushNames() override;
  bool created() const override { return created_; }
  // POSIX removes the folder by its name in its parent, which only an empty folder lets go; Windows closes
  // the folder and opens it again by that name, to mark it for removal through that handle when it is the
  // same folder, which the system takes only when it is empty.
  void RemoveIfEmpty() override;

 private:
  friend class SystemCreatedFile;
  SystemOutputFolder(Handle handle, const SystemOutputFolder* parent, NativeString name, bool created)
      : handle_(handle), parent_(parent), name_(std::move(name)), created_(created) {}
  std::unique_ptr<SystemCreatedFile> CreateNew(const NativeString& name, PlaceProblem& problem);

  Handle handle_;
  const SystemOutputFolder* parent_;  // null for the folder the user named
  NativeString name_;                 // the name in the parent; the whole path for the folder the user named
  bool created_;                      // opening it created it
#ifdef _WIN32
  // The final path that the system reports for the folder, which its entries' paths are checked against;
  // asked once, when first needed.
  const std::optional<std::wstring>& FinalPath();
  std::optional<std::wstring> finalPath_;
  bool finalPathAsked_ = false;
  // Which folder it is, so that a removal by its name removes this folder or nothing.
  std::optional<FileIdentity> identity_;
#endif
};

// A name for a temporary file that a replacement may be written to, another one each call: short, whatever
// the name it replaces, recognisable (`.zentrel-unpack-XXXXXXXX.tmp`) and unlikely to be met by chance.
NativeString NextTemporaryFileName();

}  // namespace zentrel
