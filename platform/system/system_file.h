#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/file_identity.h"
#include "platform/native_path.h"
#include "platform/system/native_handle.h"

#ifndef _WIN32
struct stat;
#endif

namespace zentrel {

// A file of the operating system, open until Close or destruction.
class SystemFile final : public OpenFile {
 public:
  using Handle = NativeHandle;

  // As FileSystem says of it; the system's file system opens its files to read with this.
  static std::unique_ptr<SystemFile> OpenForReading(const NativePath& path);
  // Standard input as a file of its own (a copy of its handle, which Close leaves open), by the same rules:
  // a directory does not open, nor on Windows a device or a console.
  static std::unique_ptr<SystemFile> OpenStandardInput();
  // Takes over a handle that the caller opened (the system's staged output opens its files itself).
  static std::unique_ptr<SystemFile> Adopt(Handle handle) {
    return std::unique_ptr<SystemFile>(new SystemFile(handle));
  }

  ~SystemFile() override;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;

  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override;
  bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) override;
  bool Seek(std::uint64_t offset) override;
  bool SetLength(std::uint64_t length) override;
  std::optional<std::uint64_t> SizeHint() override;

  bool Flush() override;

  std::optional<FileIdentity> Identity() const override;
  bool IsRegular() const override;
  bool IsPipe() const override;
  bool Close() override;
  std::string LastError() const override { return lastError_; }
  // The system's handle, for the calls that SystemFile does not make (the staged output's move).
  Handle handle() const { return handle_; }

 private:
  // Keeps the system's reason when a call did not succeed, and tells whether it did.
  bool Noted(bool succeeded);

  explicit SystemFile(Handle handle) : handle_(handle) {}
  Handle handle_;
  bool open_ = true;
  std::string lastError_;
};

// The identities of the files that standard output and standard error write to, where the system can
// tell: a file named as the output must not be one of them.
std::vector<FileIdentity> StandardStreamIdentities();

// As FileSystem says of them.
StandardStreamFiles StandardStreams();
std::optional<FileIdentity> IdentityAt(const NativePath& path);

// The one reader of identities on each system, so that every part of platform/ tells which file is which
// as SystemFile tells its own files.
#ifdef _WIN32
// The identity of the open file or folder `handle`.
std::optional<FileIdentity> IdentityOfHandle(NativeHandle handle);
#else
// The identity of the file that `status` describes (from stat, fstat or fstatat).
FileIdentity IdentityOfStatus(const struct ::stat& status);
#endif

// The system's words for why its last call failed (errno, or GetLastError on Windows), as UTF-8.
std::string LastSystemErrorText();

inline bool SystemFile::Noted(bool succeeded) {
  if (!succeeded) lastError_ = LastSystemErrorText();
  return succeeded;
}

}  // namespace zentrel
