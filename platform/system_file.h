#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/file.h"
#include "platform/native_path.h"

namespace zentrel {

// What makes two paths the same file: the volume and the file's number on it (device and inode on POSIX,
// volume serial and file index on Windows). Two spellings, a hard link or a symbolic link compare equal.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t object = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file of the operating system, open until Close or destruction.
class SystemFile final : public File {
 public:
#ifdef _WIN32
  using Handle = void*;
#else
  using Handle = int;
#endif

  // An existing file, for reading, shared with others who read or write it. Directories do not open.
  static std::unique_ptr<SystemFile> OpenForReading(const NativePath& path);

  // A new file for reading and writing, replacing any file of that name.
  static std::unique_ptr<SystemFile> CreateForReadWrite(const NativePath& path);

  ~SystemFile() override;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;

  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override;
  bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) override;
  bool Seek(std::uint64_t offset) override;
  std::optional<std::uint64_t> SizeHint() override;

  std::optional<FileIdentity> Identity() const;

  // A regular file (a disk file on Windows): reading it again at a position gives the same bytes, so its
  // reads may be served from blocks read ahead (ReadAheadFile). Pipes, terminals and devices are not.
  bool IsRegular() const;

  // False when the system reports that buffered data could not be stored.
  bool Close();

 private:
  explicit SystemFile(Handle handle) : handle_(handle) {}
  Handle handle_;
  bool open_ = true;
};

// The identity of the file a path names now (following symbolic links), or nothing when no file is there.
std::optional<FileIdentity> IdentifyExistingFile(const NativePath& path);

}  // namespace zentrel
