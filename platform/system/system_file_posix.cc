#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/system_file.h"

namespace zentrel {
namespace {

bool IsRegularFile(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Opened without blocking, so that opening a FIFO can never wait for its other end; transfers block as
// usual once the descriptor is switched back.
bool BlockFromNowOn(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

int OpenRetryingInterrupts(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::unique_ptr<SystemFile> SystemFile::OpenForReading(const NativePath& path) {
  const int fd = OpenRetryingInterrupts(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || !BlockFromNowOn(fd)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  return std::unique_ptr<SystemFile>(new SystemFile(fd));
}

std::unique_ptr<SystemFile> SystemFile::OpenStandardInput() {
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  return std::unique_ptr<SystemFile>(new SystemFile(fd));
}

SystemFile::~SystemFile() { Close(); }

bool SystemFile::Close() {
  if (!open_) return true;
  open_ = false;
  return Noted(::close(handle_) == 0);
}

bool SystemFile::Read(void* destination, std::uint32_t count, std::uint32_t& transferred) {
  // A read may deliver less than asked anywhere: a pipe holds what its writer has put in so far, a signal
  // or a network file system cuts a transfer short. Only a read that delivers nothing is the end, so a
  // short transfer is continued until the request is met or the end is reached.
  auto* at = static_cast<std::uint8_t*>(destination);
  transferred = 0;
  while (transferred < count) {
    const ssize_t moved = ::read(handle_, at + transferred, count - transferred);
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return Noted(false);
    if (moved == 0) break;
    transferred += static_cast<std::uint32_t>(moved);
  }
  return true;
}

bool SystemFile::Write(const void* source, std::uint32_t count, std::uint32_t& transferred) {
  ssize_t moved;
  do {
    moved = ::write(handle_, source, count);
  } while (moved < 0 && errno == EINTR);
  transferred = moved < 0 ? 0 : static_cast<std::uint32_t>(moved);
  return Noted(moved >= 0);
}

bool SystemFile::Seek(std::uint64_t offset) {
  return Noted(::lseek(handle_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset));
}

bool SystemFile::Flush() {
  // A device keeps nothing that a later write could depend on; only a file's data can be made durable.
  if (!IsRegularFile(handle_)) return true;
  int result;
  do {
    result = ::fdatasync(handle_);
  } while (result != 0 && errno == EINTR);
  return Noted(result == 0);
}

std::optional<std::uint64_t> SystemFile::SizeHint() {
  struct stat status {};
  if (::fstat(handle_, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::optional<FileIdentity> SystemFile::Identity() const {
  struct stat status {};
  if (::fstat(handle_, &status) != 0) return std::nullopt;
  return IdentityOfStatus(status);
}

bool SystemFile::IsRegular() const { return IsRegularFile(handle_); }

bool SystemFile::IsPipe() const {
  struct stat status {};
  return ::fstat(handle_, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

bool SystemFile::SetLength(std::uint64_t length) {
  if (!IsRegularFile(handle_)) return true;
  int result;
  do {
    result = ::ftruncate(handle_, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  return Noted(result == 0);
}

std::vector<FileIdentity> StandardStreamIdentities() {
  std::vector<FileIdentity> identities;
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat status {};
    if (::fstat(fd, &status) == 0) identities.push_back(IdentityOfStatus(status));
  }
  return identities;
}

StandardStreamFiles StandardStreams() {
  // Only a stream into something that keeps what is written to it can spoil a file: a regular file or a
  // disk. A terminal, /dev/null or a pipe keeps nothing.
  const auto identityOf = [](int fd) -> std::optional<FileIdentity> {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) return std::nullopt;
    return IdentityOfStatus(status);
  };
  return {identityOf(STDOUT_FILENO), identityOf(STDERR_FILENO)};
}

std::optional<FileIdentity> IdentityAt(const NativePath& path) {
  // stat opens nothing: a FIFO nobody writes to yet is not waited for.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return std::nullopt;
  return IdentityOfStatus(status);
}

FileIdentity IdentityOfStatus(const struct ::stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::string LastSystemErrorText() { return errno == 0 ? std::string() : std::string(std::strerror(errno)); }

}  // namespace zentrel
