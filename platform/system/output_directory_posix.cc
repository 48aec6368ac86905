#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/output_directory.h"
#include "platform/system/system_file.h"

namespace zentrel {
namespace {

// What stands at `name` inside the folder `directory`, the name itself and not what a link points to.
PlaceProblem ProblemAt(int directory, const char* name) {
  struct stat status {};
  if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return PlaceProblem::Failed;
  if (S_ISLNK(status.st_mode)) return PlaceProblem::Link;
  if (!S_ISDIR(status.st_mode)) return PlaceProblem::NotAFolder;
  return PlaceProblem::Failed;
}

// O_EXCL fails for any name that exists, a link included, dangling or not: nothing is ever opened through a
// link, and no existing file is written into.
int CreateExclusively(int directory, const char* name) {
  return ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
}

StoreProblem ProblemOfErrno() { return errno == EFBIG ? StoreProblem::TooLarge : StoreProblem::Failed; }

}  // namespace

SystemExistingFile::~SystemExistingFile() = default;

bool SystemCreatedFile::Write(const void* source, std::uint32_t count, std::uint32_t& transferred) {
  transferred = 0;
  flushed_ = false;
  const auto* at = static_cast<const std::uint8_t*>(source);
  while (count > 0) {
    const ssize_t moved = ::write(handle_, at, count);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) {
      Fail(moved < 0 ? ProblemOfErrno() : StoreProblem::Failed);
      return false;
    }
    at += moved;
    count -= static_cast<std::uint32_t>(moved);
    transferred += static_cast<std::uint32_t>(moved);
  }
  return true;
}

bool SystemCreatedFile::Seek(std::uint64_t offset) {
  return ::lseek(handle_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool SystemCreatedFile::SetLength(std::uint64_t length) {
  flushed_ = false;
  if (::ftruncate(handle_, static_cast<off_t>(length)) == 0) return true;
  Fail(ProblemOfErrno());
  return false;
}

// fdatasync makes the data durable with what reading it back needs (the length, the blocks): what a
// replacement must hold before it takes an old file's name. Another thread may flush another file at once.
bool SystemCreatedFile::Flush() {
  if (::fdatasync(handle_) == 0) {
    flushed_ = true;
    return true;
  }
  Fail(ProblemOfErrno());
  return false;
}

std::optional<FileIdentity> SystemCreatedFile::Identity() const {
  struct stat status {};
  if (!open_ || ::fstat(handle_, &status) != 0) return std::nullopt;
  return IdentityOfStatus(status);
}

bool SystemCreatedFile::Close() {
  if (settled_) return problem_ == StoreProblem::None;
  // A new file holds all its data by now: an interruption from here on leaves it.
  if (!replaced_) unfinished_.Finished();
  // A replacement's data reaches the disk before the old file's name is given to it: a crash in between
  // leaves the old file, never a new one that lacks its data. A Flush since the last write has done it;
  // one that failed is not tried again, since a second fsync may report success for data that was lost.
  if (replaced_ && !flushed_ && problem_ == StoreProblem::None) Flush();
  open_ = false;
  if (::close(handle_) != 0 && problem_ == StoreProblem::None) Fail(StoreProblem::Failed);
  if (problem_ == StoreProblem::None && replaced_) {
    const InterruptionsHeld held;
    unfinished_.Finished();
    if (!PutInPlace()) Fail(StoreProblem::NotPlaced);
    if (problem_ != StoreProblem::None) Discard();
  }
  if (problem_ != StoreProblem::None) {
    Discard();
    return false;
  }
  settled_ = true;
  return true;
}

// rename replaces the name itself: a link there is replaced as a link, what it points to is untouched.
bool SystemCreatedFile::PutInPlace() {
  if (::renameat(folder_.handle_, name_.c_str(), folder_.handle_, replaced_->name_.c_str()) != 0) return false;
  name_ = replaced_->name_;
  return true;
}

void SystemCreatedFile::Discard() {
  if (settled_) return;
  if (open_) ::close(handle_);
  open_ = false;
  settled_ = true;
  ::unlinkat(folder_.handle_, name_.c_str(), 0);
  unfinished_.Finished();
}

std::unique_ptr<SystemOutputFolder> SystemOutputFolder::OpenOrCreate(const NativePath& path, bool& created,
                                                                     PlaceProblem& problem) {
  created = ::mkdir(path.c_str(), 0777) == 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    problem = errno == ENOTDIR ? PlaceProblem::NotAFolder : PlaceProblem::Failed;
    return nullptr;
  }
  problem = PlaceProblem::None;
  return std::unique_ptr<SystemOutputFolder>(new SystemOutputFolder(fd, nullptr, path.native(), created));
}

// A folder's fsync makes its entries durable: the renames made in it since.
bool SystemOutputFolder::FlushNames() { return ::fsync(handle_) == 0; }

void SystemOutputFolder::RemoveIfEmpty() {
  if (!created_) return;
  // rmdir takes an empty folder alone, and never a link in the last component.
  if (parent_) {
    ::unlinkat(parent_->handle_, name_.c_str(), AT_REMOVEDIR);
  } else {
    ::rmdir(name_.c_str());
  }
}

SystemOutputFolder::~SystemOutputFolder() { ::close(handle_); }

std::unique_ptr<OutputFolder> SystemOutputFolder::OpenOrCreateFolder(const NativeString& name, PlaceProblem& problem) {
  const bool created = ::mkdirat(handle_, name.c_str(), 0777) == 0;
  if (!created && errno != EEXIST) {
    problem = PlaceProblem::Failed;
    return nullptr;
  }
  // O_NOFOLLOW refuses a link in the last component, the only one there is.
  const int fd = ::openat(handle_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    problem = errno == EMFILE || errno == ENFILE ? PlaceProblem::TooDeep : ProblemAt(handle_, name.c_str());
    // A folder made here and never opened would keep every folder above it from being removed as empty.
    // rmdir takes it only while it is empty, and never a link that stands in its place by now.
    if (created) ::unlinkat(handle_, name.c_str(), AT_REMOVEDIR);
    return nullptr;
  }
  problem = PlaceProblem::None;
  return std::unique_ptr<SystemOutputFolder>(new SystemOutputFolder(fd, this, name, created));
}

std::unique_ptr<CreatedFile> SystemOutputFolder::CreateNewFile(const NativeString& name, PlaceProblem& problem) {
  return CreateNew(name, problem);
}

std::unique_ptr<SystemCreatedFile> SystemOutputFolder::CreateNew(const NativeString& name, PlaceProblem& problem) {
  UnfinishedFile unfinished;
  unfinished.Creating(handle_, name.c_str());
  const int fd = CreateExclusively(handle_, name.c_str());
  unfinished.Created(fd >= 0);
  if (fd < 0) {
    problem = errno == EEXIST ? PlaceProblem::Exists : PlaceProblem::Failed;
    return nullptr;
  }
  problem = PlaceProblem::None;
  return std::unique_ptr<SystemCreatedFile>(new SystemCreatedFile(fd, *this, name, std::move(unfinished)));
}

std::unique_ptr<ExistingFile> SystemOutputFolder::OpenExistingFile(const NativeString& name, PlaceProblem& problem) {
  // Names resolve relative to the folder's descriptor, so what is looked at here is what renameat replaces.
  struct stat itself {};
  if (::fstatat(handle_, name.c_str(), &itself, AT_SYMLINK_NOFOLLOW) != 0) {
    problem = PlaceProblem::Failed;
    return nullptr;
  }
  if (S_ISDIR(itself.st_mode)) {
    problem = PlaceProblem::AFolder;
    return nullptr;
  }
  std::unique_ptr<SystemExistingFile> existing(new SystemExistingFile(-1, name, /*removable=*/true));
  existing->identity_ = IdentityOfStatus(itself);
  struct stat reached {};
  if (::fstatat(handle_, name.c_str(), &reached, 0) == 0) existing->reached_ = IdentityOfStatus(reached);
  problem = PlaceProblem::None;
  return existing;
}

std::unique_ptr<CreatedFile> SystemOutputFolder::CreateReplacement(std::unique_ptr<ExistingFile> old,
                                                                   PlaceProblem& problem) {
  std::unique_ptr<SystemExistingFile> replaced(static_cast<SystemExistingFile*>(old.release()));
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const NativeString temporary = NextTemporaryFileName();
    UnfinishedFile unfinished;
    unfinished.Creating(handle_, temporary.c_str());
    const int fd = CreateExclusively(handle_, temporary.c_str());
    unfinished.Created(fd >= 0);
    if (fd >= 0) {
      problem = PlaceProblem::None;
      return std::unique_ptr<SystemCreatedFile>(
          new SystemCreatedFile(fd, *this, temporary, std::move(unfinished), std::move(replaced)));
    }
    if (errno != EEXIST) break;
  }
  problem = PlaceProblem::Failed;
  return nullptr;
}

}  // namespace zentrel
