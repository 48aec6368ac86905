// A bad sector for the CLI tests, preloaded into the program under test (LD_PRELOAD): reads of the file
// named by ZENTREL_UNREADABLE_FILE that reach the 512 bytes from ZENTREL_UNREADABLE_AT fail with EIO, as
// the kernel's do at a sector the disk cannot read. A read that begins before the sector delivers the bytes
// before it first, as a real read of such a disk does. Every other read goes through untouched.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/descriptor_path.h"

namespace {

using ReadCall = ssize_t (*)(int, void*, size_t);

bool IsTheFile(int fd, const char* wanted) {
  char target[PATH_MAX];
  return zentrel::testing::PathOfDescriptor(fd, target) && std::strcmp(target, wanted) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* destination, size_t count) {
  static const auto next = reinterpret_cast<ReadCall>(::dlsym(RTLD_NEXT, "read"));
  const char* file = std::getenv("ZENTREL_UNREADABLE_FILE");
  const char* at = std::getenv("ZENTREL_UNREADABLE_AT");
  if (file == nullptr || at == nullptr || count == 0 || !IsTheFile(fd, file)) return next(fd, destination, count);
  const off_t bad = static_cast<off_t>(std::strtoll(at, nullptr, 10));
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0 || position >= bad + 512 || position + static_cast<off_t>(count) <= bad) {
    return next(fd, destination, count);
  }
  if (position < bad) return next(fd, destination, static_cast<size_t>(bad - position));
  errno = EIO;
  return -1;
}
