#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/file_identity.h"
#include "platform/native_handle.h"
#include "platform/native_path.h"

namespace zentrel {

class OutputDirectory;

// Why a folder or file inside an OutputDirectory could not be had.
enum class PlaceProblem {
  None,
  Exists,      // a file or folder of that name is already there
  Link,        // the name is a link of some kind, or leads elsewhere as one would: it is never followed
  NotAFolder,  // something other than a folder stands where a folder is needed
  AFolder,     // a folder stands where a file is needed
  TooDeep,     // the folder would be one more open than the process may hold (one is held a level)
  InUse,       // the file is open elsewhere in a way that forbids removing it (Windows)
  Failed,      // the system refused (permissions, a full disk, a name it does not accept)
};

// Why the data of a CreatedFile could not be stored.
enum class StoreProblem {
  None,
  TooLarge,   // the file would pass the file-size limit that the process runs under
  NotPlaced,  // a replacement, written whole, could not take the place of the file it replaces
  Failed,     // the system refused the data (a full disk, an I/O error)
};

// A file that stands in an OutputDirectory already, as OpenExistingFile found it. On Windows it is held
// open from then on, so that what a replacement removes is the file that was looked at, not whatever the
// name might lead to by then.
class ExistingFile {
 public:
  using Handle = NativeHandle;
  ~ExistingFile();
  ExistingFile(const ExistingFile&) = delete;
  ExistingFile& operator=(const ExistingFile&) = delete;

  // The file of that name itself, a link not followed.
  const std::optional<FileIdentity>& identity() const { return identity_; }
  // What the name leads to, a link followed, told the way SystemFile tells the files it opens: a link to
  // the cache is found by this one, and so is the cache itself where the system has two kinds of number.
  const std::optional<FileIdentity>& reached() const { return reached_; }

 private:
  friend class OutputDirectory;
  friend class CreatedFile;
  ExistingFile(Handle handle, NativeString name, bool removable)
      : handle_(handle), name_(std::move(name)), removable_(removable) {}
  Handle handle_;
  NativeString name_;
  bool removable_;
  std::optional<FileIdentity> identity_;
  std::optional<FileIdentity> reached_;
};

// A file that an OutputDirectory created, open for writing. A new file has its name from the start. A
// replacement is written under a temporary name beside the file it replaces, and takes that file's place
// only when Close succeeds: a copy that fails, or a Close that does, leaves the old file as it was.
class CreatedFile {
 public:
  using Handle = NativeHandle;
  // A file that is neither closed nor discarded is discarded.
  ~CreatedFile();
  CreatedFile(const CreatedFile&) = delete;
  CreatedFile& operator=(const CreatedFile&) = delete;

  // Writes all `count` bytes at the current position; false when the system refuses some of them.
  bool WriteAll(const void* source, std::size_t count);

  std::optional<FileIdentity> Identity() const;

  // Closes the file and, for a replacement, first flushes it to the disk and puts it in the place of the
  // file it replaces. False when the system reports that the data could not be stored or put in place;
  // the file is then removed again where the system allows (a replacement always is).
  bool Close();

  // Removes the file again, once its data could not be copied whole; a replacement leaves the file it was
  // to replace as it was.
  void Discard();

  // Why WriteAll or Close failed.
  StoreProblem problem() const { return problem_; }

 private:
  friend class OutputDirectory;
  CreatedFile(Handle handle, const OutputDirectory& folder, NativeString name,
              std::unique_ptr<ExistingFile> replaced = nullptr);
  bool PutInPlace();

  Handle handle_;
  const OutputDirectory& folder_;
  NativeString name_;  // its name now: the final one for a new file, the temporary one for a replacement
  std::unique_ptr<ExistingFile> replaced_;
  bool open_ = true;
  bool settled_ = false;  // closed or discarded
  StoreProblem problem_ = StoreProblem::None;
};

// A folder that files are created in without ever following a link: every folder below it is opened by
// name relative to it, refusing a symbolic link or junction, and every file is created new, so that a link
// planted inside it (by the cache's own names or by someone else) cannot redirect a write elsewhere.
//
// On POSIX each folder is an open descriptor and names are resolved relative to it (openat, O_NOFOLLOW).
// On Windows each folder is an open handle that shares neither deletion nor renaming, checked after it is
// opened to be no reparse point and to be what the system says it is (its final path is its parent's and
// its name: a file system may follow a link without reporting one, as Wine does with the host's links);
// while it is open, the path through it names the folder that was checked.
//
// A folder keeps only its own name and its parent, which must stay open as long as it does, so that a tree
// of any depth costs a handle and a name a level.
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

  // What stands at `name`, when it is a file (or a link, which is not followed) that a replacement could
  // take the place of. Refuses a folder, and on Windows a name whose file the system reaches elsewhere.
  std::unique_ptr<ExistingFile> OpenExistingFile(const NativeString& name, PlaceProblem& problem);

  // A file to take the place of `old` once written whole: created new under a temporary name in this folder.
  // Refuses a file that cannot be removed (InUse).
  std::unique_ptr<CreatedFile> CreateReplacement(std::unique_ptr<ExistingFile> old, PlaceProblem& problem);

 private:
  friend class CreatedFile;
  OutputDirectory(Handle handle, const OutputDirectory* parent, NativeString name)
      : handle_(handle), parent_(parent), name_(std::move(name)) {}
  // Where `name` in this folder is, for the system calls that take paths (Windows), or an empty path when
  // it would be longer than the system takes: 32,767 units, where a count of its bytes fits 16 bits.
  // Such a path never reaches the system, which could count it short (Wine does) and reach another file.
  NativeString PathOf(const NativeString& name) const;
  static constexpr std::size_t LongestSystemPath = 32767;

  Handle handle_;
  const OutputDirectory* parent_;  // null for the folder the user named
  NativeString name_;              // the name in the parent; the whole path for the folder the user named
};

// The name of the `attempt`th temporary file that a replacement may be written to: short, whatever the
// name it replaces, and unlikely to be met by chance.
NativeString TemporaryFileName(unsigned attempt);

}  // namespace zentrel
