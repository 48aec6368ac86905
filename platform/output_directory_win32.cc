#include <windows.h>

#include "platform/long_path.h"
#include "platform/output_directory.h"

// Every path below reaches the system in its extended-length form (SystemPathOf), so that folders and files
// deep inside the output folder can be created past the old 260-character limit.

namespace zentrel {
namespace {

bool Opened(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Folders on the way stay open without FILE_SHARE_DELETE: while they are, none of them can be renamed,
// removed or swapped for a junction, so a path through them keeps naming the folders that were checked.
constexpr DWORD ShareWithoutDeletion = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Opens what stands at `path` itself: a reparse point (symbolic link, junction, mount point) is opened as
// such rather than followed, and a folder opens too.
HANDLE OpenItself(const NativePath& path, DWORD access, DWORD share) {
  return ::CreateFileW(SystemPathOf(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return information;
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return WindowsFileIdentity(information.dwVolumeSerialNumber,
                             static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow,
                             0);
}

// The folder at `path`, held open, or why there is none. `followLinks` only for the folder the user named.
HANDLE OpenFolder(const NativePath& path, bool followLinks, PlaceProblem& problem) {
  HANDLE handle = followLinks ? ::CreateFileW(SystemPathOf(path).c_str(), FILE_READ_ATTRIBUTES, ShareWithoutDeletion,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                              : OpenItself(path, FILE_READ_ATTRIBUTES, ShareWithoutDeletion);
  if (!Opened(handle)) {
    problem = PlaceProblem::Failed;
    return nullptr;
  }
  const auto information = InformationOf(handle);
  problem = !information                                                   ? PlaceProblem::Failed
            : information->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? PlaceProblem::Link
            : !(information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)  ? PlaceProblem::NotAFolder
                                                                           : PlaceProblem::None;
  if (followLinks && problem == PlaceProblem::Link) problem = PlaceProblem::None;
  if (problem != PlaceProblem::None) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return handle;
}

}  // namespace

bool CreatedFile::WriteAll(const void* source, std::size_t count) {
  const auto* at = static_cast<const std::uint8_t*>(source);
  while (count > 0) {
    const DWORD piece = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    DWORD moved = 0;
    if (!::WriteFile(handle_, at, piece, &moved, nullptr) || moved == 0) return false;
    at += moved;
    count -= moved;
  }
  return true;
}

std::optional<FileIdentity> CreatedFile::Identity() const {
  const auto information = InformationOf(handle_);
  if (!information) return std::nullopt;
  return IdentityOf(*information);
}

bool CreatedFile::Close() {
  if (!open_) return true;
  open_ = false;
  return ::CloseHandle(handle_) != 0;
}

std::unique_ptr<OutputDirectory> OutputDirectory::OpenOrCreate(const NativePath& path, bool& created,
                                                               PlaceProblem& problem) {
  created = ::CreateDirectoryW(SystemPathOf(path).c_str(), nullptr) != 0;
  HANDLE handle = OpenFolder(path, /*followLinks=*/true, problem);
  if (!handle) return nullptr;
  return std::unique_ptr<OutputDirectory>(new OutputDirectory(handle, path));
}

OutputDirectory::~OutputDirectory() { ::CloseHandle(handle_); }

std::unique_ptr<OutputDirectory> OutputDirectory::OpenOrCreateFolder(const NativeString& name, PlaceProblem& problem) {
  NativePath path = path_;
  path += L'\\';
  path += name;
  if (!::CreateDirectoryW(SystemPathOf(path).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    problem = PlaceProblem::Failed;
    return nullptr;
  }
  HANDLE handle = OpenFolder(path, /*followLinks=*/false, problem);
  if (!handle) return nullptr;
  return std::unique_ptr<OutputDirectory>(new OutputDirectory(handle, std::move(path)));
}

std::unique_ptr<CreatedFile> OutputDirectory::CreateNewFile(const NativeString& name, PlaceProblem& problem) {
  NativePath path = path_;
  path += L'\\';
  path += name;
  // CREATE_NEW fails for any name that exists, a link included: nothing is opened through a link, and no
  // existing file is written into.
  HANDLE handle = ::CreateFileW(SystemPathOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (!Opened(handle)) {
    const DWORD error = ::GetLastError();
    problem = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? PlaceProblem::Exists : PlaceProblem::Failed;
    return nullptr;
  }
  problem = PlaceProblem::None;
  return std::make_unique<CreatedFile>(handle);
}

std::optional<FileIdentity> OutputDirectory::IdentifyEntry(const NativeString& name, bool& isFolder) {
  NativePath path = path_;
  path += L'\\';
  path += name;
  HANDLE handle = OpenItself(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!Opened(handle)) return std::nullopt;
  const auto information = InformationOf(handle);
  ::CloseHandle(handle);
  if (!information) return std::nullopt;
  isFolder = (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return IdentityOf(*information);
}

bool OutputDirectory::RemoveFile(const NativeString& name) {
  NativePath path = path_;
  path += L'\\';
  path += name;
  // DeleteFileW removes a symbolic link itself, never what it points to, and refuses a folder.
  return ::DeleteFileW(SystemPathOf(path).c_str()) != 0;
}

}  // namespace zentrel
