#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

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

  // The file at `path` for reading and writing, created when there is none. An existing file keeps its
  // bytes until Truncate, so that the caller can first make sure it may replace them. Only files that
  // keep what is written do: directories, FIFOs and sockets do not open (a FIFO nobody reads would block
  // the first large write for ever, and nothing written to it could be read back).
  static std::unique_ptr<SystemFile> OpenForOutput(const NativePath& path);

  ~SystemFile() override;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;

  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override;
  bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) override;
  bool Seek(std::uint64_t offset) override;
  std::optional<std::uint64_t> SizeHint() override;

  bool Flush() override;

  // Which file this is; nothing when the system cannot tell.
  std::optional<FileIdentity> Identity() const;

  // A regular file (a disk file on Windows): reading it again at a position gives the same bytes, so its
  // reads may be served from blocks read ahead (ReadAheadFile). Pipes, terminals and devices are not.
  bool IsRegular() const;

  // Whether this is a pipe, FIFO or socket: data passes through it, and nothing stays that a later open of
  // a file could reach.
  bool IsPipe() const;

  // Cuts the file to no bytes and moves to its start. Devices, which have no length, are left as they are.
  bool Truncate();

  // Whether OpenForOutput found no file and created this one.
  bool created() const { return created_; }

  // False when the system reports that buffered data could not be stored.
  bool Close();

 private:
  explicit SystemFile(Handle handle, bool created = false) : handle_(handle), created_(created) {}
  Handle handle_;
  bool created_;
  bool open_ = true;
};

// The identities of the files that standard output and standard error write to, where the system can
// tell: a file named as the output must not be one of them.
std::vector<FileIdentity> StandardStreamIdentities();

// Removes the file at `path`; for an output that was created and then refused.
bool RemoveFile(const NativePath& path);

}  // namespace zentrel
