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
  Handle handle_;
  NativeString name_;
  bool removable_;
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
  StoreProblem problem_ = StoreProblem::None;
  std::string error_;
};

// An OutputFolder of the system.
//
// On POSIX each folder is an open descriptor and names are resolved relative to it (openat, O_NOFOLLOW).
// On Windows each folder is an open handle that shares neither deletion nor renaming, checked after it is
// opened to be no reparse point and to be what the system says it is (its final path is its parent's and
// its name: a file system may follow a link without reporting one, as Wine does with the host's links);
// while it is open, the path through it names the folder that was checked.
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
  bool created() const override { return created_; }
  // POSIX removes the folder by its name in its parent, which only an empty folder lets go; Windows closes
  // the folder and opens it again by that name, checked as before, to mark it for removal through that
  // handle, which only an empty folder takes.
  void RemoveIfEmpty() override;

 private:
  friend class SystemCreatedFile;
  SystemOutputFolder(Handle handle, const SystemOutputFolder* parent, NativeString name, bool created)
      : handle_(handle), parent_(parent), name_(std::move(name)), created_(created) {}
  std::unique_ptr<SystemCreatedFile> CreateNew(const NativeString& name, PlaceProblem& problem);
  // Where `name` in this folder is, for the system calls that take paths (Windows), or an empty path when
  // it would be longer than the system takes: 32,767 units, where a count of its bytes fits 16 bits.
  // Such a path never reaches the system, which could count it short (Wine does) and reach another file.
  NativeString PathOf(const NativeString& name) const;
  static constexpr std::size_t LongestSystemPath = 32767;

  Handle handle_;
  const SystemOutputFolder* parent_;  // null for the folder the user named
  NativeString name_;                 // the name in the parent; the whole path for the folder the user named
  bool created_;                      // opening it created it
};

// The name of the `attempt`th temporary file that a replacement may be written to: short, whatever the
// name it replaces, and unlikely to be met by chance.
NativeString TemporaryFileName(unsigned attempt);

}  // namespace zentrel
