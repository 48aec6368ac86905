#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/system/staging_name.h"
#include "platform/system/system_staged_output.h"

namespace zentrel {
namespace {

template <typename Call>
int RetryingInterrupts(Call call) {
  int result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// Opened without blocking, so that opening a FIFO can never wait for its other end; transfers block as
// usual once the descriptor is switched back.
bool BlockFromNowOn(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

std::optional<FileIdentity> IdentityAt(int folder, const char* name) {
  struct stat status {};
  if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return IdentityOfStatus(status);
}

// What a refused creation or move looks like: the folder or the file may not be changed by this user, or
// the system holds the name (a mount point).
bool IsRefusal(int error) { return error == EACCES || error == EPERM || error == EROFS || error == EBUSY; }

// The file system offers no such rename (renameat2's flags): an older kernel, or a file system without them.
bool IsUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

#if defined(RENAME_EXCHANGE) && defined(RENAME_NOREPLACE)
constexpr bool HasRenameFlags = true;
int RenameWith(int folder, const char* from, const char* to, unsigned flags) {
  return ::renameat2(folder, from, folder, to, flags);
}
#else
constexpr bool HasRenameFlags = false;
constexpr unsigned RENAME_EXCHANGE = 0, RENAME_NOREPLACE = 0;
int RenameWith(int, const char*, const char*, unsigned) {
  errno = ENOSYS;
  return -1;
}
#endif

}  // namespace

std::unique_ptr<SystemStagedOutput> SystemStagedOutput::Open(const NativePath& path) {
  std::unique_ptr<SystemStagedOutput> output(new SystemStagedOutput());
  NativePath located = path;
  const int fd = RetryingInterrupts([&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (fd >= 0) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !BlockFromNowOn(fd)) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return nullptr;
    }
    output->existing_ = SystemFile::Adopt(fd);
    output->checked_ = IdentityOfStatus(status);
    output->mode_ = status.st_mode & 07777;
    output->owner_ = status.st_uid;
    output->group_ = status.st_gid;
    // A device or a FIFO is checked, and refused, as it is: no file is ever put in its place.
    if (!S_ISREG(status.st_mode)) return output;
    // A link is written where it leads, as the user's path does: the new file goes beside that file.
    struct stat itself {};
    if (::lstat(path.c_str(), &itself) == 0 && S_ISLNK(itself.st_mode)) {
      char* resolved = ::realpath(path.c_str(), nullptr);
      if (resolved == nullptr) return output;  // written in place, where the link leads
      located = resolved;
      std::free(resolved);
    }
  } else {
    if (errno != ENOENT) return nullptr;
    // A link that leads nowhere: no new file is made at the far end of a link (O_CREAT would follow it).
    struct stat itself {};
    if (::lstat(path.c_str(), &itself) == 0) {
      errno = ENOENT;
      return nullptr;
    }
  }
  output->name_ = located.filename().native();
  if (output->name_ == "." || output->name_ == "..") {
    errno = EISDIR;
    return nullptr;
  }
  const NativePath folder = located.has_parent_path() ? located.parent_path() : NativePath(".");
  output->folder_ = RetryingInterrupts([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (!output->existing_) {
    if (output->folder_ < 0 || output->name_.empty()) return nullptr;
    return output;
  }
  // The name must be the file that was opened: only then can a rename in the folder replace that file.
  // Anything else (a name that changed in between, a path the folder does not spell) is written in place.
  if (output->folder_ >= 0 && IdentityAt(output->folder_, output->name_.c_str()) != output->checked_) {
    ::close(output->folder_);
    output->folder_ = -1;
  }
  return output;
}

SystemStagedOutput::~SystemStagedOutput() {
  Abandon();
  if (folder_ >= 0) ::close(folder_);
}

bool SystemStagedOutput::HasFolder() const { return folder_ >= 0; }

bool SystemStagedOutput::CreateTemporary(bool& refused) {
  refused = false;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temporaryName_ = StagingName(name_, StagingRandom(attempt));
    // Created without a link followed, and never over a file that is there: the old file's permissions
    // come once it is this run's own, a new output's as for any new file.
    const mode_t mode = existing_ ? 0600 : 0666;
    unfinished_.Creating(folder_, temporaryName_.c_str());
    const int fd = RetryingInterrupts([&] {
      return ::openat(folder_, temporaryName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                      mode);
    });
    unfinished_.Created(fd >= 0);
    if (fd >= 0) {
      if (existing_) {
        // Owner and group where the system lets them be kept (the owner only for root), then the mode,
        // which a change of owner may have cut. What the system refuses stays as a new file's.
        [[maybe_unused]] const bool ownerKept =
            ::fchown(fd, *owner_, *group_) == 0 || ::fchown(fd, static_cast<uid_t>(-1), *group_) == 0;
        [[maybe_unused]] const bool modeKept = ::fchmod(fd, mode_) == 0;
      }
      temporary_ = SystemFile::Adopt(fd);
      return true;
    }
    if (errno != EEXIST) break;
  }
  refused = IsRefusal(errno) && errno != EBUSY;
  return Noted(false);
}

File* SystemStagedOutput::StartInPlace() {
  RemoveTemporary();
  if (!existing_) return nullptr;
  inPlace_ = true;
  return existing_.get();
}

void SystemStagedOutput::RemoveTemporary() {
  if (temporaryName_.empty()) return;
  temporary_.reset();
  ::unlinkat(folder_, temporaryName_.c_str(), 0);
  unfinished_.Finished();
  temporaryName_.clear();
}

PlaceOutcome SystemStagedOutput::Place() {
  if (inPlace_) return PlaceInPlace();
  if (!temporary_) return PlaceOutcome::Failed;
  // The new file's data is on the device before the name is given to it: a crash in between leaves the
  // earlier file, never a new one without its data.
  if (!temporary_->Flush() || !temporary_->Close()) {
    error_ = temporary_->LastError();
    RemoveTemporary();
    return PlaceOutcome::Failed;
  }
  temporary_.reset();
  PlaceOutcome placed;
  {
    const InterruptionsHeld held;
    unfinished_.Finished();
    placed = PlaceTemporary();
  }
  // Refused, the existing file is still to be written in place.
  if (placed == PlaceOutcome::Refused) return placed;
  if (existing_) existing_->Close();
  existing_.reset();
  if (placed != PlaceOutcome::Placed) return placed;
  // The folder's new entry is on the device too, or a power cut could bring back the earlier file.
  const int synced = RetryingInterrupts([&] { return ::fsync(folder_); });
  // Some file systems cannot sync a folder and say so; they keep no entry apart that could be lost.
  if (synced != 0 && errno != EINVAL) return Noted(PlaceOutcome::Failed);
  return PlaceOutcome::Placed;
}

PlaceOutcome SystemStagedOutput::PlaceTemporary() {
  const char* temporary = temporaryName_.c_str();
  const char* name = name_.c_str();
  const auto failed = [&] {
    const int error = errno;
    error_ = LastSystemErrorText();
    RemoveTemporary();
    return IsRefusal(error) ? PlaceOutcome::Refused : PlaceOutcome::Failed;
  };
  const auto changed = [&] {
    RemoveTemporary();
    return PlaceOutcome::Changed;
  };
  if (existing_) {
    // One step swaps the two names; then the old name's file, now under the temporary name, must be the
    // file that was checked, or it goes back to its name.
    if (HasRenameFlags && RenameWith(folder_, temporary, name, RENAME_EXCHANGE) == 0) {
      if (IdentityAt(folder_, temporary) != checked_) {
        if (RenameWith(folder_, temporary, name, RENAME_EXCHANGE) == 0) return changed();
        // The other file stays under the temporary name, which is no longer this run's to remove.
        temporaryName_.clear();
        return Noted(PlaceOutcome::Failed);
      }
      ::unlinkat(folder_, temporary, 0);  // the earlier file
      temporaryName_.clear();
      return PlaceOutcome::Placed;
    }
    // The name holds nothing any more: whatever took the checked file away, nothing is put in its place.
    if (HasRenameFlags && errno == ENOENT) return changed();
    if (HasRenameFlags && !IsUnsupported(errno)) return failed();
    if (IdentityAt(folder_, name) != checked_) return changed();
    if (::renameat(folder_, temporary, folder_, name) != 0) return failed();
    temporaryName_.clear();
    return PlaceOutcome::Placed;
  }
  // A new output never replaces a file that appeared at its name meanwhile.
  if (HasRenameFlags && RenameWith(folder_, temporary, name, RENAME_NOREPLACE) == 0) {
    temporaryName_.clear();
    return PlaceOutcome::Placed;
  }
  if (HasRenameFlags && errno == EEXIST) return changed();
  if (HasRenameFlags && !IsUnsupported(errno)) return failed();
  if (::linkat(folder_, temporary, folder_, name, 0) == 0) {
    ::unlinkat(folder_, temporary, 0);
    temporaryName_.clear();
    return PlaceOutcome::Placed;
  }
  if (errno == EEXIST) return changed();
  // A file system without hard links: the name is looked at just before the rename.
  if (errno != EPERM && !IsUnsupported(errno) && errno != EMLINK) return failed();
  if (IdentityAt(folder_, name)) return changed();
  if (::renameat(folder_, temporary, folder_, name) != 0) return failed();
  temporaryName_.clear();
  return PlaceOutcome::Placed;
}

void SystemStagedOutput::Abandon() {
  RemoveTemporary();
  if (existing_) existing_->Close();
  existing_.reset();
}

}  // namespace zentrel
