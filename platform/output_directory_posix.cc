/*
 * Creates folders and files through POSIX descriptors, so that names below the user's folder are
 * resolved relative to an open folder. OpenOrCreate follows links and gives the first descriptor;
 * OpenOrCreateFolder and CreateNewFile start from a folder's descriptor and refuse links. When one
 * of these three fails, it returns null and sets a PlaceProblem, taken from errno or from a look
 * at what stands there.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/output_directory.h"

namespace zentrel {
namespace {

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// What stands at `name` inside the folder `directory`, the name itself and not what a link points to.
PlaceProblem ProblemAt(int directory, const char* name) {
  struct stat status {};
  if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return PlaceProblem::Failed;
  if (S_ISLNK(status.st_mode)) return PlaceProblem::Link;
  if (!S_ISDIR(status.st_mode)) return PlaceProblem::NotAFolder;
  // A real folder stands here, so the open failed for another reason, such as permissions.
  return PlaceProblem::Failed;
}

}  // namespace

bool CreatedFile::WriteAll(const void* source, std::size_t count) {
  const auto* at = static_cast<const std::uint8_t*>(source);
  while (count > 0) {
    const ssize_t moved = ::write(handle_, at, count);
    // Interrupted before a byte moved, so the same range is tried again.
    if (moved < 0 && errno == EINTR) continue;
    // A write that moves nothing counts as failure, or the loop might never end.
    if (moved <= 0) return false;
    // After a short write the rest follows: of 10 bytes with 4 moved, 6 remain.
    at += moved;
    count -= static_cast<std::size_t>(moved);
  }
  return true;
}

std::optional<FileIdentity> CreatedFile::Identity() const {
  struct stat status {};
  if (::fstat(handle_, &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

bool CreatedFile::Close() {
  if (!open_) return true;
  // Cleared whatever close reports: the number may be reused at once, and a second close could hit
  // another file.
  open_ = false;
  return ::close(handle_) == 0;
}

std::unique_ptr<OutputDirectory> OutputDirectory::OpenOrCreate(const NativePath& path, bool& created,
                                                               PlaceProblem& problem) {
  // A failed mkdir is no error yet, since the folder may already exist; the open below decides.
  created = ::mkdir(path.c_str(), 0777) == 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    problem = errno == ENOTDIR ? PlaceProblem::NotAFolder : PlaceProblem::Failed;
    return nullptr;
  }
  problem = PlaceProblem::None;
  return std::unique_ptr<OutputDirectory>(new OutputDirectory(fd, path));
}

OutputDirectory::~OutputDirectory() { ::close(handle_); }

std::unique_ptr<OutputDirectory> OutputDirectory::OpenOrCreateFolder(const NativeString& name, PlaceProblem& problem) {
  // EEXIST says only that the name is taken, perhaps by a link or file, which the openat below
  // refuses.
  if (::mkdirat(handle_, name.c_str(), 0777) != 0 && errno != EEXIST) {
    problem = PlaceProblem::Failed;
    return nullptr;
  }
  // O_NOFOLLOW refuses a link in the last component, the only one there is.
  const int fd = ::openat(handle_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // errno alone does not reliably tell a link from a plain file here, so the entry itself is
    // examined.
    problem = ProblemAt(handle_, name.c_str());
    return nullptr;
  }
  problem = PlaceProblem::None;
  return std::unique_ptr<OutputDirectory>(new OutputDirectory(fd, path_ / name));
}

std::unique_ptr<CreatedFile> OutputDirectory::CreateNewFile(const NativeString& name, PlaceProblem& problem) {
  // O_EXCL fails for any name that exists, a link included, dangling or not: nothing is ever opened
  // through a link, and no existing file is written into.
  const int fd = ::openat(handle_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    problem = errno == EEXIST ? PlaceProblem::Exists : PlaceProblem::Failed;
    return nullptr;
  }
  problem = PlaceProblem::None;
  return std::make_unique<CreatedFile>(fd);
}

std::optional<FileIdentity> OutputDirectory::IdentifyEntry(const NativeString& name, bool& isFolder) {
  struct stat status {};
  // On failure isFolder keeps the caller's value.
  if (::fstatat(handle_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  isFolder = S_ISDIR(status.st_mode);
  return IdentityOf(status);
}

// With flags 0 a folder is refused, and a link is removed itself, not its target.
bool OutputDirectory::RemoveFile(const NativeString& name) { return ::unlinkat(handle_, name.c_str(), 0) == 0; }

}  // namespace zentrel
