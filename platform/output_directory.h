#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/native_handle.h"
#include "platform/native_path.h"
#include "platform/system_file.h"

namespace zentrel {

// A file that OutputDirectory created, open for writing until Close or destruction.
class CreatedFile {
 public:
  using Handle = NativeHandle;
  explicit CreatedFile(Handle handle) : handle_(handle) {}
  ~CreatedFile() { Close(); }
  CreatedFile(const CreatedFile&) = delete;
  CreatedFile& operator=(const CreatedFile&) = delete;

  // Writes all `count` bytes at the current position; false when the system refuses some of them.
  bool WriteAll(const void* source, std::size_t count);

  std::optional<FileIdentity> Identity() const;

  // False when the system reports that written data could not be stored.
  bool Close();

 private:
  Handle handle_;
  bool open_ = true;
};

// Why a folder or file inside an OutputDirectory could not be had.
enum class PlaceProblem {
  None,
  Exists,      // a file or folder of that name is already there
  Link,        // the name is a symbolic link, junction or other reparse point, which is never followed
  NotAFolder,  // something other than a folder stands where a folder is needed
  Failed,      // the system refused (permissions, a full disk, a name it does not accept)
};

// A folder that files are created in without ever following a link: every folder below it is opened by
// name relative to it, refusing a symbolic link or junction, and every file is created new, so that a link
// planted inside it (by the cache's own names or by someone else) cannot redirect a write elsewhere.
//
// On POSIX each folder is an open descriptor and names are resolved relative to it (openat, O_NOFOLLOW).
// On Windows each folder is an open handle that shares neither deletion nor renaming, checked not to be a
// reparse point after it is opened; while it is open, the path through it names the folder that was checked.
class OutputDirectory {
 public:
  using Handle = NativeHandle;
  // The folder at `path`, created first when it does not exist (its parent must). The path is the user's
  // own choice, so links on the way to it are followed like any path the user names.
  static std::unique_ptr<OutputDirectory> OpenOrCreate(const NativePath& path, bool& created, PlaceProblem& problem);

  ~OutputDirectory();
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;

  // The folder `name` (one component, no separators) inside this one, created when missing. Refuses a link
  // standing there and anything that is not a folder.
  std::unique_ptr<OutputDirectory> OpenOrCreateFolder(const NativeString& name, PlaceProblem& problem);

  // A new file `name` inside this one. Nothing of that name may exist; a link of that name counts as existing
  // and is left as it is.
  std::unique_ptr<CreatedFile> CreateNewFile(const NativeString& name, PlaceProblem& problem);

  // The identity of what stands at `name` itself (a link is not followed), or nothing when nothing is there.
  // A folder reports itself as one through `isFolder`.
  std::optional<FileIdentity> IdentifyEntry(const NativeString& name, bool& isFolder);

  // Removes the file or link `name` (never a folder), so that a new file can take its place: what it named
  // is not written to, only unnamed here.
  bool RemoveFile(const NativeString& name);

  const NativePath& path() const { return path_; }

 private:
  OutputDirectory(Handle handle, NativePath path) : handle_(handle), path_(std::move(path)) {}
  Handle handle_;
  NativePath path_;
};

}  // namespace zentrel
