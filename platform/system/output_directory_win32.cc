#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/name_case.h"
#include "platform/system/entry_evidence.h"
#include "platform/system/final_path.h"
#include "platform/system/handle_moves.h"
#include "platform/system/long_path.h"
#include "platform/system/native_handle.h"
#include "platform/system/output_directory.h"
#include "platform/system/system_file.h"

// Everything below the folder the user named is reached relative to its folder's handle: NtCreateFile with
// the folder's handle as the root and one name, never a path of more than one component. A folder that is
// renamed, removed or swapped for a link while the run goes on cannot send a file elsewhere: its handle
// names the folder it was opened on, wherever its path leads by then. (A handle that shares no deletion
// keeps the folder in place only against programs that respect share modes: the host's programs under Wine
// do not, nor those on the far side of a network share served by another system.)
//
// What a run creates (FILE_CREATE, or FILE_OPEN_IF that reports FILE_CREATED) is new in the folder of the
// handle: no name stood there, so nothing was followed. What stood there before is opened as itself
// (FILE_OPEN_REPARSE_POINT) and checked for what it is before anything is written through it or below it
// (JudgeEntry): its attributes, its file id against the one the folder's listing names, its final path
// against the folder's. Where the system cannot answer one of them, the entry is refused as a link.
//
// Nothing is removed or renamed by a path either: a file is removed through its own handle
// (FileDispositionInfo) and renamed through it to a name relative to its folder's handle
// (FileRenameInformation).

// What MinGW's winternl.h lacks, as Windows documents it.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                                               PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock, PVOID FileInformation,
                                               ULONG Length, FILE_INFORMATION_CLASS FileInformationClass,
                                               BOOLEAN ReturnSingleEntry, PUNICODE_STRING FileName,
                                               BOOLEAN RestartScan);

namespace zentrel {
namespace {

// The listing with 128-bit file ids (FILE_ID_EXTD_DIR_INFO), Windows 8.1 on.
constexpr auto FileIdExtdDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(60);

constexpr NTSTATUS StatusObjectNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS StatusObjectNameInvalid = static_cast<NTSTATUS>(0xC0000033);
constexpr NTSTATUS StatusSharingViolation = static_cast<NTSTATUS>(0xC0000043);
constexpr NTSTATUS StatusTooManyOpenedFiles = static_cast<NTSTATUS>(0xC000011F);
constexpr NTSTATUS StatusNotADirectory = static_cast<NTSTATUS>(0xC0000103);
constexpr NTSTATUS StatusFileIsADirectory = static_cast<NTSTATUS>(0xC00000BA);
// The answers of a file system that does not know an information class.
constexpr NTSTATUS StatusNotImplemented = static_cast<NTSTATUS>(0xC0000002);
constexpr NTSTATUS StatusInvalidInfoClass = static_cast<NTSTATUS>(0xC0000003);
constexpr NTSTATUS StatusInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS StatusNotSupported = static_cast<NTSTATUS>(0xC00000BB);

bool Succeeded(NTSTATUS status) { return status >= 0; }

// Folders on the way stay open without FILE_SHARE_DELETE, and so does a file that is about to be replaced:
// programs that respect share modes can neither rename nor remove them meanwhile.
constexpr DWORD ShareWithoutDeletion = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What a folder's handle is for: the entries opened relative to it, and its own attributes and id. Neither
// DELETE, which would keep others from listing it, nor listing it, which a handle of its own does.
constexpr ACCESS_MASK FolderAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// Opens or creates `name`, one component, inside the folder of `folder` (FILE_OPEN, FILE_CREATE, ...), for
// synchronous I/O as CreateFileW opens files; `information` receives what the system did (FILE_CREATED,
// ...). On failure the handle is null and the thread's last error is the status's Win32 code.
NTSTATUS OpenRelative(HANDLE folder, const NativeString& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                      ULONG options, HANDLE& handle, ULONG_PTR* information = nullptr) {
  handle = nullptr;
  NTSTATUS status = StatusObjectNameInvalid;
  IO_STATUS_BLOCK io{};
  // One name, not a path: a separator would let the system walk further than the folder checked.
  if (name.size() <= 0x7FFF && name.find_first_of(L"\\/") == NativeString::npos) {
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    status = ::NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                            disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  }
  if (!Succeeded(status)) {
    handle = nullptr;
    ::SetLastError(::RtlNtStatusToDosError(status));
  }
  if (information) *information = io.Information;
  return status;
}

std::optional<DWORD> AttributesOf(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO information{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &information, sizeof information)) {
    return std::nullopt;
  }
  return information.FileAttributes;
}

std::u16string_view Units(std::wstring_view text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

// The path the system reports for an open handle, in the system's own form (\Device\HarddiskVolume2\...),
// which every volume has, whether a drive letter leads to it or not.
std::optional<std::wstring> FinalPathOf(HANDLE handle) {
  return FinalPathOfHandle(handle, FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
}

FileIdentity IdOf(const FILE_ID_128& id) {
  std::uint64_t halves[2];
  static_assert(sizeof halves == sizeof id.Identifier);
  std::memcpy(halves, id.Identifier, sizeof halves);
  return WindowsFileIdentity(0, halves[0], halves[1]);
}

// The entry `name` as the listing of the folder of `folder` names it, and whether its id is the 128-bit one.
struct ListedEntry {
  DWORD attributes;
  FileIdentity id;
  bool wideId;
};

// A file system that does not list 128-bit ids (FAT, Wine) is asked for the 64-bit ones from then on. All
// the folders of a run but the one a drop is made in lie on one volume, and 64-bit ids are exact where
// they are all a file system has.
bool listsWideIds = true;

// One entry of the folder's listing. The name is matched as a pattern that the system captures at the
// first query of a handle, so each look opens a handle of its own on the folder. Nothing when the folder
// cannot be listed, or the entry is not there under that name.
std::optional<ListedEntry> ListedEntryOf(HANDLE folder, const NativeString& name) {
  const bool wide = listsWideIds;
  HANDLE listing = nullptr;
  if (!Succeeded(OpenRelative(folder, NativeString(), FILE_LIST_DIRECTORY, ShareAll, FILE_OPEN,
                              FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, listing))) {
    return std::nullopt;
  }
  // Room for an entry of the name looked for: a longer one is another entry.
  constexpr std::size_t EntryBytes = std::max(sizeof(FILE_ID_EXTD_DIR_INFO), sizeof(FILE_ID_BOTH_DIR_INFO));
  std::vector<std::uint64_t> buffer((EntryBytes + name.size() * sizeof(wchar_t)) / 8 + 1);
  UNICODE_STRING pattern;
  pattern.Buffer = const_cast<wchar_t*>(name.data());
  pattern.Length = pattern.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = NtQueryDirectoryFile(
      listing, nullptr, nullptr, nullptr, &io, buffer.data(), static_cast<ULONG>(buffer.size() * 8),
      wide ? FileIdExtdDirectoryInformation : FileIdBothDirectoryInformation, TRUE, &pattern, TRUE);
  ::CloseHandle(listing);
  if (wide && (status == StatusInvalidInfoClass || status == StatusNotImplemented || status == StatusNotSupported ||
               status == StatusInvalidParameter)) {
    listsWideIds = false;
    return ListedEntryOf(folder, name);
  }
  if (status != 0) return std::nullopt;
  ListedEntry listed{};
  std::wstring_view listedName;
  if (wide) {
    const auto* entry = reinterpret_cast<const FILE_ID_EXTD_DIR_INFO*>(buffer.data());
    listed = {entry->FileAttributes, IdOf(entry->FileId), true};
    listedName = {entry->FileName, entry->FileNameLength / sizeof(wchar_t)};
  } else {
    const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data());
    listed = {entry->FileAttributes, WindowsFileIdentity(0, static_cast<std::uint64_t>(entry->FileId.QuadPart), 0),
              false};
    listedName = {entry->FileName, entry->FileNameLength / sizeof(wchar_t)};
  }
  // The pattern may match another name (one of the system's wildcards, or a short name of another file).
  const CaseFold fold = SystemNameFold();
  if (listedName.size() != name.size()) return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (listedName[i] != name[i] &&
        (!fold || fold(static_cast<char16_t>(listedName[i])) != fold(static_cast<char16_t>(name[i])))) {
      return std::nullopt;
    }
  }
  return listed;
}

// The file id of an open handle in the width that the listing gave.
std::optional<FileIdentity> IdOfHandle(HANDLE handle, bool wide) {
  if (wide) {
    FILE_ID_INFO id{};
    if (!::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) return std::nullopt;
    return IdOf(id.FileId);
  }
  FILE_INTERNAL_INFORMATION internal{};
  IO_STATUS_BLOCK io{};
  if (!Succeeded(::NtQueryInformationFile(handle, &io, &internal, sizeof internal, FileInternalInformation))) {
    return std::nullopt;
  }
  return WindowsFileIdentity(0, static_cast<std::uint64_t>(internal.IndexNumber.QuadPart), 0);
}

// Whether `handle`, opened as the existing entry `name` of the folder of `folder`, whose final path is
// `folderPath` (nothing when the system could not tell it), is that entry; `path` receives the handle's
// own final path.
PlaceProblem CheckEntry(HANDLE handle, HANDLE folder, const std::optional<std::wstring>& folderPath,
                        const NativeString& name, EntryKind wanted, std::optional<std::wstring>& path) {
  EntryEvidence evidence;
  evidence.attributes = AttributesOf(handle);
  if (const std::optional<ListedEntry> listed = ListedEntryOf(folder, name)) {
    evidence.listedAttributes = listed->attributes;
    evidence.listedId = listed->id;
    evidence.id = IdOfHandle(handle, listed->wideId);
  }
  path = FinalPathOf(handle);
  if (path && folderPath) {
    evidence.finalPathIsEntry = IsFinalPathOfEntry(Units(*folderPath), Units(*path), Units(name), SystemNameFold());
  }
  return JudgeEntry(evidence, wanted);
}

// Why the folder `name` inside the folder of `folder` could not be opened as a folder: a link, or
// something else that is no folder.
PlaceProblem ProblemAt(HANDLE folder, const NativeString& name) {
  HANDLE handle = nullptr;
  if (!Succeeded(OpenRelative(folder, name, FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN,
                              FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, handle))) {
    return PlaceProblem::Failed;
  }
  const std::optional<DWORD> attributes = AttributesOf(handle);
  ::CloseHandle(handle);
  if (!attributes) return PlaceProblem::Link;
  return *attributes & FILE_ATTRIBUTE_REPARSE_POINT ? PlaceProblem::Link : PlaceProblem::NotAFolder;
}

// Gives the file of `handle` (opened with DELETE access) the name `target` in the folder of `folder`,
// replacing a file there (never a folder, nor a file that is open) only when `replace` says so. Through
// ntdll, which takes the name relative to the folder's handle as it is (Wine's SetFileInformationByHandle
// makes a path of it first). The thread's last error tells why not.
bool MoveWithinFolder(HANDLE handle, HANDLE folder, const NativeString& target, bool replace) {
  std::vector<std::uint64_t> buffer((sizeof(FILE_RENAME_INFORMATION) + target.size() * sizeof(wchar_t)) / 8 + 1);
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = folder;
  rename->FileNameLength = static_cast<ULONG>(target.size() * sizeof(wchar_t));
  target.copy(rename->FileName, target.size());
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      ::NtSetInformationFile(handle, &io, rename, static_cast<ULONG>(buffer.size() * 8), FileRenameInformation);
  if (!Succeeded(status)) ::SetLastError(::RtlNtStatusToDosError(status));
  return Succeeded(status);
}

StoreProblem ProblemOfLastError() {
  return ::GetLastError() == ERROR_FILE_TOO_LARGE ? StoreProblem::TooLarge : StoreProblem::Failed;
}

}  // namespace

SystemExistingFile::~SystemExistingFile() { ::CloseHandle(handle_); }

bool SystemCreatedFile::Write(const void* source, std::uint32_t count, std::uint32_t& transferred) {
  transferred = 0;
  flushed_ = false;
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
  flushed_ = false;
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end)) return true;
  Fail(ProblemOfLastError());
  return false;
}

// Another thread may flush another file at once: FlushFileBuffers waits for one file's data alone.
bool SystemCreatedFile::Flush() {
  if (::FlushFileBuffers(handle_)) {
    flushed_ = true;
    return true;
  }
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
    // old file, never a new one that lacks its data. A Flush since the last write has done it already; one
    // that failed is not tried again, since a second flush may report success for data that was lost.
    if (problem_ == StoreProblem::None && (flushed_ || Flush())) {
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
  replaced_.reset();
  if (!::CloseHandle(handle_)) {
    Fail(StoreProblem::Failed);  // the handle is gone: nothing is left to remove the file through
    return false;
  }
  return true;
}

// The new file takes the old one's name in one rename that replaces it, so that the name only ever holds
// the old file or the new one whole, whenever the process is stopped. The rename is through the new
// file's handle, to a name relative to the folder's handle: no step reaches a file that a path leads to
// meanwhile. The hold on the old file would keep the rename from replacing it, so it is let go at the last
// moment, which leaves an instant in which another program could put its own file there (the rename then
// replaces that one). A rename that is refused (a read-only file, one that another program holds open)
// leaves the old file as it was.
bool SystemCreatedFile::PutInPlace() {
  const NativeString oldName = replaced_->name_;
  replaced_.reset();
  if (!MoveWithinFolder(handle_, folder_.handle_, oldName, /*replace=*/true)) return false;
  name_ = oldName;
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
  // The folder the user named is reached the way any path the user names is, links followed.
  NativeString systemPath = SystemPathOf(path);
  created = ::CreateDirectoryW(systemPath.c_str(), nullptr) != 0;
  HANDLE handle = ::CreateFileW(systemPath.c_str(), FolderAccess, ShareWithoutDeletion, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!Opened(handle)) {
    problem = ::GetLastError() == ERROR_TOO_MANY_OPEN_FILES ? PlaceProblem::TooDeep : PlaceProblem::Failed;
    return nullptr;
  }
  const std::optional<DWORD> attributes = AttributesOf(handle);
  problem = !attributes                                 ? PlaceProblem::Failed
            : !(*attributes & FILE_ATTRIBUTE_DIRECTORY) ? PlaceProblem::NotAFolder
                                                        : PlaceProblem::None;
  if (problem != PlaceProblem::None) {
    ::CloseHandle(handle);
    return nullptr;
  }
  std::unique_ptr<SystemOutputFolder> folder(new SystemOutputFolder(handle, nullptr, std::move(systemPath), created));
  folder->identity_ = IdentityOfHandle(handle);
  return folder;
}

const std::optional<std::wstring>& SystemOutputFolder::FinalPath() {
  if (!finalPathAsked_) {
    finalPath_ = FinalPathOf(handle_);
    finalPathAsked_ = true;
  }
  return finalPath_;
}

void SystemOutputFolder::RemoveIfEmpty() {
  if (!created_ || handle_ == INVALID_HANDLE_VALUE) return;
  // The folder is held without sharing its removal and without DELETE access, which would keep others from
  // listing it: it lets go, and is opened again for removal alone, relative to its parent, and removed only
  // when it is the same folder (the folder the user named is opened again by its path).
  ::CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  if (!identity_) return;
  HANDLE handle = nullptr;
  if (parent_) {
    OpenRelative(parent_->handle_, name_, DELETE | FILE_READ_ATTRIBUTES, ShareWithoutDeletion, FILE_OPEN,
                 FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, handle);
  } else {
    handle = ::CreateFileW(name_.c_str(), DELETE | FILE_READ_ATTRIBUTES, ShareWithoutDeletion, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  if (!Opened(handle)) return;
  // The system takes the removal of an empty folder alone.
  if (IdentityOfHandle(handle) == identity_) SetRemovedOnClose(handle, true);
  ::CloseHandle(handle);
}

// Nothing to do: the folder's handle, opened to traverse it and never to write, cannot be flushed
// (FlushFileBuffers asks for write access), and needs not be. Each replacement was flushed before its
// rename, so a crash leaves the old file or the new one whole at its name either way; NTFS commits the
// rename from its log in order with the changes after it.
bool SystemOutputFolder::FlushNames() { return true; }

SystemOutputFolder::~SystemOutputFolder() {
  if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
}

std::unique_ptr<OutputFolder> SystemOutputFolder::OpenOrCreateFolder(const NativeString& name, PlaceProblem& problem) {
  HANDLE handle = nullptr;
  ULONG_PTR information = 0;
  const NTSTATUS status =
      OpenRelative(handle_, name, FolderAccess, ShareWithoutDeletion, FILE_OPEN_IF,
                   FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, handle, &information);
  if (!Succeeded(status)) {
    problem = status == StatusTooManyOpenedFiles ? PlaceProblem::TooDeep
              : status == StatusNotADirectory    ? ProblemAt(handle_, name)
                                                 : PlaceProblem::Failed;
    return nullptr;
  }
  const bool created = information == FILE_CREATED;
  std::unique_ptr<SystemOutputFolder> folder(new SystemOutputFolder(handle, this, name, created));
  problem = PlaceProblem::None;
  if (!created) {
    problem = CheckEntry(handle, handle_, FinalPath(), name, EntryKind::Folder, folder->finalPath_);
    folder->finalPathAsked_ = true;
    if (problem != PlaceProblem::None) return nullptr;
  }
  folder->identity_ = IdentityOfHandle(handle);
  return folder;
}

std::unique_ptr<CreatedFile> SystemOutputFolder::CreateNewFile(const NativeString& name, PlaceProblem& problem) {
  return CreateNew(name, problem);
}

std::unique_ptr<SystemCreatedFile> SystemOutputFolder::CreateNew(const NativeString& name, PlaceProblem& problem) {
  // FILE_CREATE fails for any name that exists, a link included, dangling or not: nothing is opened through
  // a link, and no existing file is written into. DELETE access lets a file that could not be written
  // whole be removed through its own handle.
  HANDLE handle = nullptr;
  UnfinishedFile unfinished;
  unfinished.Creating();
  const NTSTATUS status = OpenRelative(handle_, name, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                       FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, handle);
  unfinished.Created(handle);
  if (!Succeeded(status)) {
    // A folder of that name exists too, whichever way the file system says so.
    const bool exists = status == StatusObjectNameCollision || status == StatusFileIsADirectory;
    problem = exists ? PlaceProblem::Exists : PlaceProblem::Failed;
    return nullptr;
  }
  problem = PlaceProblem::None;
  return std::unique_ptr<SystemCreatedFile>(new SystemCreatedFile(handle, *this, name, std::move(unfinished)));
}

std::unique_ptr<ExistingFile> SystemOutputFolder::OpenExistingFile(const NativeString& name, PlaceProblem& problem) {
  constexpr ULONG Itself = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT;
  HANDLE handle = nullptr;
  NTSTATUS status =
      OpenRelative(handle_, name, DELETE | FILE_READ_ATTRIBUTES, ShareWithoutDeletion, FILE_OPEN, Itself, handle);
  // A file that another program holds open without sharing its removal (the cache itself, held by this
  // one) is still told apart, with a handle that could not remove it.
  const bool removable = Succeeded(status);
  if (status == StatusSharingViolation) {
    status = OpenRelative(handle_, name, FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN, Itself, handle);
  }
  if (!Succeeded(status)) {
    problem = PlaceProblem::Failed;
    return nullptr;
  }
  std::unique_ptr<SystemExistingFile> existing(new SystemExistingFile(handle, name, removable));
  std::optional<std::wstring> path;
  problem = CheckEntry(handle, handle_, FinalPath(), name, EntryKind::File, path);
  if (problem != PlaceProblem::None) return nullptr;
  existing->identity_ = IdentityOfHandle(handle);
  // Where the name is a link, what it leads to: a look only, closed again at once.
  HANDLE reached = nullptr;
  if (Succeeded(OpenRelative(handle_, name, FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT,
                             reached))) {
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
    const NativeString temporary = NextTemporaryFileName();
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
