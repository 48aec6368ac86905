#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/file_identity.h"
#include "platform/native_handle.h"
#include "platform/native_path.h"

#ifndef _WIN32
struct stat;
#endif

namespace zentrel {

// A file of the operating system, open until Close or destruction.
class SystemFile final : public OpenFile {
 public:
  using Handle = NativeHandle;

  // As FileSystem says of them; the system's file system opens its files with these.
  static std::unique_ptr<SystemFile> OpenForReading(const NativePath& path);
  static std::unique_ptr<SystemFile> OpenForOutput(const NativePath& path);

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
  bool created() const override { return created_.has_value(); }
  bool FlushCreation() override;
  bool Close() override;
  std::string LastError() const override { return lastError_; }

 private:
  // Keeps the system's reason when a call did not succeed, and tells whether it did.
  bool Noted(bool succeeded);

  explicit SystemFile(Handle handle, std::optional<NativePath> created = std::nullopt)
      : handle_(handle), created_(std::move(created)) {}
  Handle handle_;
  std::optional<NativePath> created_;  // the path a file that this open created was created at
  bool open_ = true;
  std::string lastError_;
};

// The identities of the files that standard output and standard error write to, where the system can
// tell: a file named as the output must not be one of them.
std::vector<FileIdentity> StandardStreamIdentities();

// As FileSystem says of them.
StandardStreamFiles StandardStreams();
std::optional<FileIdentity> IdentityAt(const NativePath& path);

// Removes the file at `path`; for an output that was created and then refused.
bool RemoveFile(const NativePath& path);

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
