#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_file.h"

namespace zentrel {
namespace {

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::unique_ptr<SystemFile> SystemFile::OpenForReading(const NativePath& path) {
  // Opened without blocking so that a FIFO with no writer cannot hang the tool; reads block as usual.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<SystemFile>(new SystemFile(fd));
}

std::unique_ptr<SystemFile> SystemFile::CreateForReadWrite(const NativePath& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::unique_ptr<SystemFile>(new SystemFile(fd));
}

SystemFile::~SystemFile() { Close(); }

bool SystemFile::Close() {
  if (!open_) return true;
  open_ = false;
  return ::close(handle_) == 0;
}

bool SystemFile::Read(void* destination, std::uint32_t count, std::uint32_t& transferred) {
  // A regular file delivers less than asked only where it ends, and the store takes a short read for
  // that. A pipe or a device delivers whatever it holds at the moment, so it is read on until the
  // request is met or it ends: a short read means the end for every kind of file.
  auto* at = static_cast<std::uint8_t*>(destination);
  transferred = 0;
  while (transferred < count) {
    const ssize_t moved = ::read(handle_, at + transferred, count - transferred);
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return false;
    if (moved == 0) break;
    transferred += static_cast<std::uint32_t>(moved);
    struct stat status {};
    if (transferred < count && ::fstat(handle_, &status) == 0 && S_ISREG(status.st_mode)) break;
  }
  return true;
}

bool SystemFile::Write(const void* source, std::uint32_t count, std::uint32_t& transferred) {
  ssize_t moved;
  do {
    moved = ::write(handle_, source, count);
  } while (moved < 0 && errno == EINTR);
  transferred = moved < 0 ? 0 : static_cast<std::uint32_t>(moved);
  return moved >= 0;
}

bool SystemFile::Seek(std::uint64_t offset) {
  return ::lseek(handle_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

std::optional<std::uint64_t> SystemFile::SizeHint() {
  struct stat status {};
  if (::fstat(handle_, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::optional<FileIdentity> SystemFile::Identity() const {
  struct stat status {};
  if (::fstat(handle_, &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

bool SystemFile::IsRegular() const {
  struct stat status {};
  return ::fstat(handle_, &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<FileIdentity> IdentifyExistingFile(const NativePath& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

}  // namespace zentrel
