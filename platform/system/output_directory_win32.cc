#include <windows.h>

#include <string>
#include <vector>

#include "platform/name_case.h"
#include "platform/system/final_path.h"
#include "platform/system/handle_moves.h"
#include "platform/system/long_path.h"
#include "platform/system/output_directory.h"
#include "platform/system/system_file.h"

// Every path below reaches the system in its extended-length form: the folder the user named is turned into
// it once (SystemPathOf), and every path inside is that one with names added, so that folders and files deep
// inside the output folder can be created past the old 260-character limit.
//
// Nothing is removed or renamed by its path: a file is removed through a handle that was opened on it and
// checked to be the file of that name in its folder (FileDispositionInfo), and moved the same way
// (FileRenameInfo). A removal by path would act on whatever the path leads to at that moment, which under
// Wine, whose host's links Windows does not see as links, can be a file outside the folder.

namespace zentrel {
namespace {

bool Opened(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Folders on the way stay open without FILE_SHARE_DELETE: while they are, none of them can be renamed,
// removed or swapped for a junction, so a path through them keeps naming the folders that were checked.
// A file that is about to be replaced is held the same way.
constexpr DWORD ShareWithoutDeletion = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Opens what stands at `path` itself: a reparse point (symbolic link, junction, mount point) is opened as
// such rather than followed, and a folder opens too.
HANDLE OpenItself(const NativeString& path, DWORD access, DWORD share) {
  return ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

std::optional<DWORD> AttributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return information.dwFileAttributes;
}

std::u16string_view Units(std::wstring_view text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

// Whether `handle`, opened as `name` in the folder `parent`, is what that folder holds under that name. The
// reparse-point attribute is not enough: a file system may follow a link without reporting one (Wine does,
// for the host's links; so can a network share or a file system driver), and the handle then lies outside.
// A system that cannot tell a handle's path at all is taken at its word on the attribute. The paths are
// compared in the system's own form (\Device\HarddiskVolume2\...), which every volume has, whether a
// drive letter leads to it or not.
bool IsEntryOf(HANDLE handle, HANDLE parent, const NativeString& name) {
  const std::optional<std::wstring> path = FinalPathOfHandle(handle, FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
  const std::optional<std::wstring> parentPath = FinalPathOfHandle(parent, FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
  if (!path || !parentPath) return true;
  return IsFinalPathOfEntry(Units(*parentPath), Units(*path), Units(name), SystemNameFold());
}

// The folder at `path`, held open, or why there is none. `followLinks` only for the folder the user named;
// any other is checked to be the entry `name` of the folder `parent`.
HANDLE OpenFolder(const NativeString& path, bool followLinks, HANDLE parent, const NativeString& name, DWORD access,
                  PlaceProblem& problem) {
  HANDLE handle = followLinks ? ::CreateFileW(path.c_str(), access, ShareWithoutDeletion, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                              : OpenItself(path, access, ShareWithoutDeletion);
  if (!Opened(handle)) {
    problem = ::GetLastError() == ERROR_TOO_MANY_OPEN_FILES ? PlaceProblem::TooDeep : PlaceProblem::Failed;
    return nullptr;
  }
  const std::optional<DWORD> attributes = AttributesOf(handle);
  problem = !attributes                                  ? PlaceProblem::Failed
            : *attributes & FILE_ATTRIBUTE_REPARSE_POINT ? PlaceProblem::Link
            : !(*attributes & FILE_ATTRIBUTE_DIRECTORY)  ? PlaceProblem::NotAFolder
                                                         : PlaceProblem::None;
  if (followLinks && problem == PlaceProblem::Link) problem = PlaceProblem::None;
  if (problem == PlaceProblem::None && !followLinks && !IsEntryOf(handle, parent, name)) problem = PlaceProblem::Link;
  if (problem != PlaceProblem::None) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return handle;
}

StoreProblem ProblemOfLastError() {
  return ::GetLastError() == ERROR_FILE_TOO_LARGE ? StoreProblem::TooLarge : StoreProblem::Failed;
}

}  // namespace

SystemExistingFile::~SystemExistingFile() { ::CloseHandle(handle_); }

SystemCreatedFile::SystemCreatedFile(Handle handle, const SystemOutputFolder& folder, NativeString name,
                                     UnfinishedFile unfinished, std::unique_ptr<SystemExistingFile> replaced)
    : handle_(handle),
      unfinished_(std::move(unfinished)),
      folder_(folder),
      name_(std::move(name)),
      replaced_(std::move(replaced)) {}

void SystemCreatedFile::Fail(StoreProblem problem) {
  problem_ = problem;
  error_ = LastSystemErrorText();
}

SystemCreatedFile::~SystemCreatedFile() {
  if (!settled_) Discard();
}

bool SystemCreatedFile::Write(const void* source, std::uint32_t count, std::uint32_t& transferred) {
  transferred = 0;
  const auto* at = static_cast<const std::uint8_t*>(source);
  while (count > 0) {
    DWORD moved = 0;
    if (!::WriteFile(handle_, at, count, &moved, nullptr)) {
      Fail(ProblemOfLastError());
      return false;
    }
    if (moved == 0) {
      Fail(StoreProblem::Failed);
      return false;
    }
    at += moved;
    count -= moved;
    transferred += moved;
  }
  return true;
}

bool SystemCreatedFile::Seek(std::uint64_t offset) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN) != 0;
}

bool SystemCreatedFile::SetLength(std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end)) return true;
  Fail(ProblemOfLastError());
  return false;
}

bool SystemCreatedFile::Flush() {
  if (::FlushFileBuffers(handle_)) return true;
  Fail(ProblemOfLastError());
  return false;
}

std::optional<FileIdentity> SystemCreatedFile::Identity() const {
  if (!open_) return std::nullopt;
  return IdentityOfHandle(handle_);
}

bool SystemCreatedFile::Close() {
  if (settled_) return problem_ == StoreProblem::None;
  if (replaced_) {
    // The data reaches the disk before the old file's name is given to it: a crash in between leaves the
    // old file, never a new one that lacks its data.
    if (!::FlushFileBuffers(handle_)) {
      Fail(ProblemOfLastError());
    } else {
      const InterruptionsHeld held;
      unfinished_.Finished();
      if (!PutInPlace()) {
        Fail(StoreProblem::NotPlaced);
        Discard();
      }
    }
    if (problem_ != StoreProblem::None) {
      Discard();
      return false;
    }
  }
  // A new file holds all its data by now: an interruption from here on leaves it.
  unfinished_.Finished();
  open_ = false;
  settled_ = true;
  // Closing the old file's handle removes it, as PutInPlace marked it to be.
  replaced_.reset();
  if (!::CloseHandle(handle_)) {
    Fail(StoreProblem::Failed);  // the handle is gone: nothing is left to remove the file through
    return false;
  }
  return true;
}

// The old file is moved aside under a temporary name, marked to be removed, and the new one takes its name;
// each step through the handles, so that no step can reach a file that a path leads to meanwhile. A step
// that fails undoes the ones before it: the old file keeps its name and its data.
bool SystemCreatedFile::PutInPlace() {
  HANDLE old = replaced_->handle_;
  const NativeString oldPath = folder_.PathOf(replaced_->name_);
  bool movedAside = false;
  for (unsigned attempt = 0; attempt < 100 && !movedAside; ++attempt) {
    movedAside = MoveByHandle(old, folder_.PathOf(TemporaryFileName(attempt)), false);
    if (!movedAside && ::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!movedAside) return false;
  if (!SetRemovedOnClose(old, true)) {  // a read-only file, for one
    MoveByHandle(old, oldPath, false);
    return false;
  }
  if (!MoveByHandle(handle_, oldPath, false)) {
    SetRemovedOnClose(old, false);
    MoveByHandle(old, oldPath, false);
    return false;
  }
  name_ = replaced_->name_;
  return true;
}

void SystemCreatedFile::Discard() {
  if (settled_) return;
  settled_ = true;
  if (!open_) return;
  open_ = false;
  SetRemovedOnClose(handle_, true);
  unfinished_.Finished();
  ::CloseHandle(handle_);
}

std::unique_ptr<SystemOutputFolder> SystemOutputFolder::OpenOrCreate(const NativePath& path, bool& created,
                                                                     PlaceProblem& problem) {
  NativeString systemPath = SystemPathOf(path);
  created = ::CreateDirectoryW(systemPath.c_str(), nullptr) != 0;
  HANDLE handle = OpenFolder(systemPath, /*followLinks=*/true, nullptr, {}, FILE_READ_ATTRIBUTES, problem);
  if (!handle) return nullptr;
  return std::unique_ptr<SystemOutputFolder>(new SystemOutputFolder(handle, nullptr, std::move(systemPath), created));
}

void SystemOutputFolder::RemoveIfEmpty() {
  if (!created_ || handle_ == INVALID_HANDLE_VALUE) return;
  // The folder is held without sharing its removal (and without DELETE access, which would keep others from
  // listing it): it lets go, and is opened again for removal alone, checked as it was when first opened.
  ::CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  PlaceProblem problem = PlaceProblem::None;
  HANDLE handle = parent_
                      ? OpenFolder(parent_->PathOf(name_), /*followLinks=*/false, parent_->handle_, name_,
                                   DELETE | FILE_READ_ATTRIBUTES, problem)
                      : OpenFolder(name_, /*followLinks=*/true, nullptr, {}, DELETE | FILE_READ_ATTRIBUTES, problem);
  if (!handle) return;
  // The system takes the removal of an empty folder alone.
  SetRemovedOnClose(handle, true);
  ::CloseHandle(handle);
}

SystemOutputFolder::~SystemOutputFolder() {
  if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
}

std::unique_ptr<OutputFolder> SystemOutputFolder::OpenOrCreateFolder(const NativeString& name, PlaceProblem& problem) {
  const NativeString path = PathOf(name);
  const bool created = !path.empty() && ::CreateDirectoryW(path.c_str(), nullptr) != 0;
  if (path.empty() || (!created && ::GetLastError() != ERROR_ALREADY_EXISTS)) {
    problem = PlaceProblem::Failed;
    return nullptr;
  }
  HANDLE handle = OpenFolder(path, /*followLinks=*/false, handle_, name, FILE_READ_ATTRIBUTES, problem);
  if (!handle) return nullptr;
  return std::unique_ptr<SystemOutputFolder>(new SystemOutputFolder(handle, this, name, created));
}

std::unique_ptr<CreatedFile> SystemOutputFolder::CreateNewFile(const NativeString& name, PlaceProblem& problem) {
  return CreateNew(name, problem);
}

std::unique_ptr<SystemCreatedFile> SystemOutputFolder::CreateNew(const NativeString& name, PlaceProblem& problem) {
  // CREATE_NEW fails for any name that exists, a link included: nothing is opened through a link, and no
  // existing file is written into. DELETE access lets a file that could not be written whole be removed
  // through its own handle.
  const NativeString path = PathOf(name);
  if (path.empty()) {
    problem = PlaceProblem::Failed;
    return nullptr;
  }
  UnfinishedFile unfinished;
  unfinished.Creating();
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  const DWORD error = ::GetLastError();
  unfinished.Created(handle);
  if (!Opened(handle)) {
    problem = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? PlaceProblem::Exists : PlaceProblem::Failed;
    return nullptr;
  }
  problem = PlaceProblem::None;
  return std::unique_ptr<SystemCreatedFile>(new SystemCreatedFile(handle, *this, name, std::move(unfinished)));
}

std::unique_ptr<ExistingFile> SystemOutputFolder::OpenExistingFile(const NativeString& name, PlaceProblem& problem) {
  const NativeString path = PathOf(name);
  if (path.empty()) {
    problem = PlaceProblem::Failed;
    return nullptr;
  }
  HANDLE handle = OpenItself(path, DELETE | FILE_READ_ATTRIBUTES, ShareWithoutDeletion);
  // A file that another program holds open without sharing its removal (the cache itself, held by this
  // one) is still told apart, with a handle that could not remove it.
  const bool removable = Opened(handle);
  if (!removable && ::GetLastError() == ERROR_SHARING_VIOLATION) {
    handle = OpenItself(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  }
  if (!Opened(handle)) {
    problem = PlaceProblem::Failed;
    return nullptr;
  }
  std::unique_ptr<SystemExistingFile> existing(new SystemExistingFile(handle, name, removable));
  const std::optional<DWORD> attributes = AttributesOf(handle);
  problem = !attributes                              ? PlaceProblem::Failed
            : *attributes & FILE_ATTRIBUTE_DIRECTORY ? PlaceProblem::AFolder
            : !IsEntryOf(handle, handle_, name)      ? PlaceProblem::Link
                                                     : PlaceProblem::None;
  if (problem != PlaceProblem::None) return nullptr;
  existing->identity_ = IdentityOfHandle(handle);
  // Where the name is a link, what it leads to: a look only, closed again at once.
  HANDLE reached = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (Opened(reached)) {
    existing->reached_ = IdentityOfHandle(reached);
    ::CloseHandle(reached);
  }
  return existing;
}

std::unique_ptr<CreatedFile> SystemOutputFolder::CreateReplacement(std::unique_ptr<ExistingFile> existing,
                                                                   PlaceProblem& problem) {
  std::unique_ptr<SystemExistingFile> old(static_cast<SystemExistingFile*>(existing.release()));
  if (!old->removable_) {
    problem = PlaceProblem::InUse;
    return nullptr;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const NativeString temporary = TemporaryFileName(attempt);
    std::unique_ptr<SystemCreatedFile> file = CreateNew(temporary, problem);
    if (file) {
      file->replaced_ = std::move(old);
      return file;
    }
    if (problem != PlaceProblem::Exists) break;
  }
  problem = PlaceProblem::Failed;
  return nullptr;
}

}  // namespace zentrel
