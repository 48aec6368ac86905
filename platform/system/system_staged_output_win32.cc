#include <windows.h>

#include <string>

#include "platform/system/final_path.h"
#include "platform/system/handle_moves.h"
#include "platform/system/long_path.h"
#include "platform/system/native_handle.h"
#include "platform/system/staging_name.h"
#include "platform/system/system_staged_output.h"

namespace zentrel {
namespace {

// The existing file is held for reading and writing, and shares neither its removal nor a rename: until
// the hold is let go, no other program can move it, remove it, put another file in its place, or rename a
// folder above it.
constexpr DWORD ShareWithoutDeletion = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The attributes that a new file takes from the one it replaces; read-only never is (such a file does not
// open for writing), and the rest the system sets itself.
constexpr DWORD KeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE OpenExisting(const NativeString& path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, ShareWithoutDeletion, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// `path` cut after its last backslash into the folder (with it) and the name; false when there is no name.
bool Split(const std::wstring& path, NativeString& folder, NativeString& name) {
  const std::size_t cut = path.rfind(L'\\');
  if (cut == std::wstring::npos || cut + 1 == path.size()) return false;
  folder = path.substr(0, cut + 1);
  name = path.substr(cut + 1);
  return true;
}

std::optional<std::wstring> FullPathOf(const NativePath& path) {
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return std::nullopt;
  full.resize(length);
  return full;
}

}  // namespace

std::unique_ptr<SystemStagedOutput> SystemStagedOutput::Open(const NativePath& path) {
  std::unique_ptr<SystemStagedOutput> output(new SystemStagedOutput());
  const NativeString systemPath = SystemPathOf(path);
  HANDLE handle = OpenExisting(systemPath);
  if (Opened(handle)) {
    output->existing_ = SystemFile::Adopt(handle);
    output->checked_ = IdentityOfHandle(handle);
    // A device or a pipe is checked, and refused, as it is: no file is ever put in its place.
    if (::GetFileType(handle) != FILE_TYPE_DISK) return output;
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(handle, &information))
      output->attributes_ = information.dwFileAttributes & KeptAttributes;
    // Where the path leads, links followed (\\?\C:\..., \\?\UNC\...): the new file goes beside that
    // file. A system that cannot tell has the file written in place.
    const std::optional<std::wstring> final = FinalPathOfHandle(handle, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (final && !Split(*final, output->folder_, output->name_)) output->folder_.clear();
    return output;
  }
  if (::GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
  // A link that leads nowhere stands there itself: no new file is made at its far end.
  HANDLE itself =
      ::CreateFileW(systemPath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (Opened(itself)) {
    ::CloseHandle(itself);
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  const std::optional<std::wstring> full = FullPathOf(path);
  NativeString folder, name;
  if (!full || !Split(*full, folder, name)) {
    ::SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  // A name with a colon names a stream of a file (NTFS), perhaps of the cache itself, which a temporary file
  // beside it could not take the place of: the stream is created and checked as an existing output is, to
  // be written in place, and removed again when it is refused or cannot be written.
  if (name.find(L':') != NativeString::npos) {
    handle = ::CreateFileW(systemPath.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, ShareWithoutDeletion, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!Opened(handle)) return nullptr;
    output->existing_ = SystemFile::Adopt(handle);
    output->checked_ = IdentityOfHandle(handle);
    output->createdHere_ = true;
    return output;
  }
  output->folder_ = SystemPathOf(folder);
  if (output->folder_.empty() || output->folder_.back() != L'\\') output->folder_ += L'\\';
  output->name_ = name;
  // The folder is held as the existing file would be, so that the path through it keeps naming it.
  output->folderHold_ = ::CreateFileW(output->folder_.c_str(), FILE_READ_ATTRIBUTES, ShareWithoutDeletion, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!Opened(output->folderHold_)) return nullptr;
  return output;
}

SystemStagedOutput::~SystemStagedOutput() {
  Abandon();
  if (Opened(folderHold_)) ::CloseHandle(folderHold_);
}

bool SystemStagedOutput::HasFolder() const { return !folder_.empty(); }

bool SystemStagedOutput::CreateTemporary(bool& refused) {
  refused = false;
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temporaryName_ = StagingName(name_, StagingRandom(attempt));
    // CREATE_NEW never opens a file that is there, nor a link. Read access for the save's read-back,
    // DELETE access to remove it, or to rename it into place, through this handle.
    unfinished_.Creating();
    HANDLE handle =
        ::CreateFileW((folder_ + temporaryName_).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    error = ::GetLastError();
    unfinished_.Created(handle);
    if (Opened(handle)) {
      if (attributes_ != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes_;
        ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
      }
      temporary_ = SystemFile::Adopt(handle);
      return true;
    }
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  temporaryName_.clear();
  refused = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
  ::SetLastError(error);
  return Noted(false);
}

File* SystemStagedOutput::StartInPlace() {
  RemoveTemporary();
  if (!existing_) {
    // The hold was let go for the move: the file at the name is taken again only while it is the one checked.
    HANDLE handle = folder_.empty() ? INVALID_HANDLE_VALUE : OpenExisting(folder_ + name_);
    if (!Opened(handle)) return nullptr;
    existing_ = SystemFile::Adopt(handle);
    if (!checked_ || IdentityOfHandle(handle) != checked_) {
      existing_.reset();
      return nullptr;
    }
  }
  inPlace_ = true;
  return existing_.get();
}

void SystemStagedOutput::RemoveTemporary() {
  if (!temporary_) return;
  SetRemovedOnClose(temporary_->handle(), true);
  unfinished_.Finished();
  temporary_.reset();
  temporaryName_.clear();
}

PlaceOutcome SystemStagedOutput::Place() {
  if (inPlace_) return PlaceInPlace();
  if (!temporary_) return PlaceOutcome::Failed;
  // The new file's data is on the disk before the name is given to it.
  if (!temporary_->Flush()) {
    error_ = temporary_->LastError();
    RemoveTemporary();
    return PlaceOutcome::Failed;
  }
  const bool replacing = existing_ != nullptr;
  bool moved;
  DWORD error;
  {
    const InterruptionsHeld held;
    unfinished_.Finished();
    // The hold would keep the rename from replacing the file: it is let go at the last moment.
    existing_.reset();
    moved = MoveByHandle(temporary_->handle(), folder_ + name_, replacing);
    error = ::GetLastError();
  }
  if (!moved) {
    ::SetLastError(error);
    error_ = LastSystemErrorText();
    RemoveTemporary();
    if (!replacing && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) return PlaceOutcome::Changed;
    const bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    return replacing && refused ? PlaceOutcome::Refused : PlaceOutcome::Failed;
  }
  temporaryName_.clear();
  // Flushing the file again writes its new name through to the disk.
  const bool flushed = temporary_->Flush();
  if (!flushed) error_ = temporary_->LastError();
  const bool closed = temporary_->Close();
  temporary_.reset();
  return flushed && closed ? PlaceOutcome::Placed : Noted(PlaceOutcome::Failed);
}

void SystemStagedOutput::Abandon() {
  RemoveTemporary();
  if (existing_ && createdHere_) SetRemovedOnClose(existing_->handle(), true);
  existing_.reset();
}

}  // namespace zentrel
