#include <windows.h>

#include "platform/system_file.h"

namespace zentrel {
namespace {

// Readers and writers elsewhere may keep the file open while the tool works on it, and it on theirs.
constexpr DWORD ShareWithReadersAndWriters = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool Opened(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

std::optional<FileIdentity> IdentityOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return FileIdentity{information.dwVolumeSerialNumber,
                      static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

}  // namespace

std::unique_ptr<SystemFile> SystemFile::OpenForReading(const NativePath& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, ShareWithReadersAndWriters, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!Opened(handle)) return nullptr;
  return std::unique_ptr<SystemFile>(new SystemFile(handle));
}

std::unique_ptr<SystemFile> SystemFile::CreateForReadWrite(const NativePath& path) {
  // Read access as well: the save reads its first sector back before the final rewrite.
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, ShareWithReadersAndWriters, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!Opened(handle)) return nullptr;
  return std::unique_ptr<SystemFile>(new SystemFile(handle));
}

SystemFile::~SystemFile() { Close(); }

bool SystemFile::Close() {
  if (!open_) return true;
  open_ = false;
  return ::CloseHandle(handle_) != 0;
}

bool SystemFile::Read(void* destination, std::uint32_t count, std::uint32_t& transferred) {
  // A disk file delivers less than asked only where it ends, and the store takes a short read for that.
  // A pipe delivers whatever it holds at the moment, so it is read on until the request is met or its
  // writer is gone: a short read means the end for every kind of file.
  auto* at = static_cast<std::uint8_t*>(destination);
  transferred = 0;
  while (transferred < count) {
    DWORD moved = 0;
    if (!::ReadFile(handle_, at + transferred, count - transferred, &moved, nullptr)) {
      return ::GetLastError() == ERROR_BROKEN_PIPE;
    }
    if (moved == 0) break;
    transferred += moved;
    if (transferred < count && ::GetFileType(handle_) == FILE_TYPE_DISK) break;
  }
  return true;
}

bool SystemFile::Write(const void* source, std::uint32_t count, std::uint32_t& transferred) {
  DWORD moved = 0;
  const bool written = ::WriteFile(handle_, source, count, &moved, nullptr) != 0;
  transferred = written ? moved : 0;
  return written;
}

bool SystemFile::Seek(std::uint64_t offset) {
  // The high half travels separately; a low half of all ones is a valid position, so only the error code
  // tells a failure apart.
  LONG high = static_cast<LONG>(offset >> 32);
  ::SetLastError(NO_ERROR);
  const DWORD low = ::SetFilePointer(handle_, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR);
}

std::optional<std::uint64_t> SystemFile::SizeHint() {
  LARGE_INTEGER size{};
  if (::GetFileType(handle_) != FILE_TYPE_DISK || !::GetFileSizeEx(handle_, &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<FileIdentity> SystemFile::Identity() const { return IdentityOf(handle_); }

bool SystemFile::IsRegular() const { return ::GetFileType(handle_) == FILE_TYPE_DISK; }

std::optional<FileIdentity> IdentifyExistingFile(const NativePath& path) {
  // No access asked for, only the file's information: this opens even a file that others hold without
  // sharing.
  HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!Opened(handle)) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOf(handle);
  ::CloseHandle(handle);
  return identity;
}

}  // namespace zentrel
