#include <windows.h>

#include <cstring>

#include "platform/system/long_path.h"
#include "platform/system/native_handle.h"
#include "platform/system/read_file_outcome.h"
#include "platform/system/system_file.h"
#include "platform/utf8.h"

namespace zentrel {
namespace {

// Readers and writers elsewhere may keep the file open while the tool works on it, and it on theirs.
constexpr DWORD ShareWithReadersAndWriters = FILE_SHARE_READ | FILE_SHARE_WRITE;

std::optional<FileIdentity> KnownOnly(const FileIdentity& identity) {
  if (!identity.Known()) return std::nullopt;
  return identity;
}

}  // namespace

// The 128-bit file id where the file system reports one (ReFS needs all of it), the older 64-bit file
// index where it does not (FAT, some network file systems, systems before Windows 8). An id of 0 or of all
// ones means the system does not know the file's number. A file's two forms may differ (the 64-bit volume
// serial is not the 32-bit one), but one volume answers every handle the same way.
std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  // Only a file on a disk has a number that another open of it could share. Windows reports none for a
  // device or a pipe; Wine reports one for a host device such as /dev/full.
  if (::GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  FILE_ID_INFO id{};
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    std::uint64_t halves[2];
    static_assert(sizeof halves == sizeof id.FileId.Identifier);
    std::memcpy(halves, id.FileId.Identifier, sizeof halves);
    return KnownOnly(WindowsFileIdentity(id.VolumeSerialNumber, halves[0], halves[1]));
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return KnownOnly(
      WindowsFileIdentity(information.dwVolumeSerialNumber,
                          static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow, 0));
}

std::unique_ptr<SystemFile> SystemFile::OpenForReading(const NativePath& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
  HANDLE handle = ::CreateFileW(SystemPathOf(path).c_str(), GENERIC_READ, ShareWithReadersAndWriters, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!Opened(handle)) return nullptr;
  // Only a disk file or a pipe delivers data that ends. A device (COM1, aux.txt, which Windows takes for AUX,
  // a console, NUL) waits for input that may never come, or gives nothing at all; it is refused for what it
  // is, not for anything the system reported.
  if (const DWORD type = ::GetFileType(handle); type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    ::CloseHandle(handle);
    ::SetLastError(NO_ERROR);
    return nullptr;
  }
  return std::unique_ptr<SystemFile>(new SystemFile(handle));
}

std::unique_ptr<SystemFile> SystemFile::OpenStandardInput() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE handle = nullptr;
  if (input == nullptr || input == INVALID_HANDLE_VALUE ||
      !::DuplicateHandle(::GetCurrentProcess(), input, ::GetCurrentProcess(), &handle, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  if (const DWORD type = ::GetFileType(handle); type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    ::CloseHandle(handle);
    ::SetLastError(NO_ERROR);
    return nullptr;
  }
  return std::unique_ptr<SystemFile>(new SystemFile(handle));
}

SystemFile::~SystemFile() { Close(); }

bool SystemFile::Close() {
  if (!open_) return true;
  open_ = false;
  return Noted(::CloseHandle(handle_) != 0);
}

static_assert(read_file_error::BrokenPipe == ERROR_BROKEN_PIPE &&
              read_file_error::PipeNotConnected == ERROR_PIPE_NOT_CONNECTED);

bool SystemFile::Read(void* destination, std::uint32_t count, std::uint32_t& transferred) {
  // A read may deliver less than asked anywhere: a pipe holds what its writer has put in so far, a network
  // file system cuts a transfer short. A short transfer is continued until the request is met or the data
  // ends, which on a pipe is not a transfer of nothing (OutcomeOf).
  auto* at = static_cast<std::uint8_t*>(destination);
  transferred = 0;
  while (transferred < count) {
    DWORD moved = 0;
    const bool succeeded = ::ReadFile(handle_, at + transferred, count - transferred, &moved, nullptr) != 0;
    const DWORD error = succeeded ? NO_ERROR : ::GetLastError();
    const ReadFileOutcome outcome = OutcomeOf({succeeded, moved, error, succeeded && moved == 0 && IsPipe()});
    if (outcome == ReadFileOutcome::Failed) return Noted(false);
    if (outcome == ReadFileOutcome::Ended) break;
    transferred += moved;
  }
  return true;
}

bool SystemFile::Write(const void* source, std::uint32_t count, std::uint32_t& transferred) {
  DWORD moved = 0;
  const bool written = ::WriteFile(handle_, source, count, &moved, nullptr) != 0;
  transferred = written ? moved : 0;
  return Noted(written);
}

bool SystemFile::Seek(std::uint64_t offset) {
  // The high half travels separately; a low half of all ones is a valid position, so only the error code
  // tells a failure apart.
  LONG high = static_cast<LONG>(offset >> 32);
  ::SetLastError(NO_ERROR);
  const DWORD low = ::SetFilePointer(handle_, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
  return Noted(!(low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR));
}

bool SystemFile::Flush() {
  // On Windows this is where late write errors show: a failed CloseHandle does not report them. A device
  // such as NUL keeps nothing to make durable.
  if (::GetFileType(handle_) != FILE_TYPE_DISK) return true;
  return Noted(::FlushFileBuffers(handle_) != 0);
}

bool SystemFile::IsPipe() const { return ::GetFileType(handle_) == FILE_TYPE_PIPE; }

bool SystemFile::SetLength(std::uint64_t length) {
  if (::GetFileType(handle_) != FILE_TYPE_DISK) return true;
  // Unlike SetEndOfFile, this leaves the file pointer where it was.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return Noted(::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end) != 0);
}

std::optional<std::uint64_t> SystemFile::SizeHint() {
  LARGE_INTEGER size{};
  if (::GetFileType(handle_) != FILE_TYPE_DISK || !::GetFileSizeEx(handle_, &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<FileIdentity> SystemFile::Identity() const { return IdentityOfHandle(handle_); }

bool SystemFile::IsRegular() const { return ::GetFileType(handle_) == FILE_TYPE_DISK; }

std::vector<FileIdentity> StandardStreamIdentities() {
  std::vector<FileIdentity> identities;
  for (const DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = ::GetStdHandle(stream);
    if (!Opened(handle)) continue;
    if (const std::optional<FileIdentity> identity = IdentityOfHandle(handle)) identities.push_back(*identity);
  }
  return identities;
}

// Only a disk file has an identity (IdentityOfHandle), and only a disk file keeps what is written to it.
StandardStreamFiles StandardStreams() {
  const auto identityOf = [](DWORD stream) -> std::optional<FileIdentity> {
    HANDLE handle = ::GetStdHandle(stream);
    return Opened(handle) ? IdentityOfHandle(handle) : std::nullopt;
  };
  return {identityOf(STD_OUTPUT_HANDLE), identityOf(STD_ERROR_HANDLE)};
}

std::optional<FileIdentity> IdentityAt(const NativePath& path) {
  if (NamesAPipe(path)) return std::nullopt;
  // Opened to read its attributes alone, shared every way, so that nobody who holds the file is disturbed.
  HANDLE handle =
      ::CreateFileW(SystemPathOf(path).c_str(), FILE_READ_ATTRIBUTES, ShareWithReadersAndWriters | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!Opened(handle)) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  ::CloseHandle(handle);
  return identity;
}

std::string LastSystemErrorText() {
  const DWORD error = ::GetLastError();
  if (error == 0) return {};
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring units(text != nullptr ? text : L"", length);
  if (text != nullptr) ::LocalFree(text);
  while (!units.empty() && (units.back() == L'\n' || units.back() == L'\r' || units.back() == L'.')) units.pop_back();
  std::string utf8;
  for (const wchar_t unit : units) AppendUtf8(utf8, unit);  // system texts hold no surrogate pairs worth pairing
  return utf8;
}

}  // namespace zentrel
