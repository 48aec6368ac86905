#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/file.h"
#include "platform/native_path.h"

namespace zentrel {

// What makes two paths the same file: the volume and the file's number on it (device and inode on POSIX,
// volume serial and file id on Windows, where ids take up to 128 bits). Two spellings, a hard link or a
// symbolic link compare equal. A number of 0 names no file: it stands for one the system could not tell,
// and never equals anything, itself included.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t object = 0;
  std::uint64_t objectHigh = 0;  // the upper half of a 128-bit id; 0 elsewhere

  bool Known() const { return object != 0 || objectHigh != 0; }
  bool operator==(const FileIdentity& other) const {
    return Known() && volume == other.volume && object == other.object && objectHigh == other.objectHigh;
  }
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
