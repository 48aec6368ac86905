// A run held still in the middle of writing a file, for the CLI tests that interrupt it, preloaded into the
// program under test (LD_PRELOAD): the write numbered ZENTREL_PAUSE_AT_WRITE (from 1) of those to files whose
// name contains ZENTREL_PAUSE_WRITES_TO (or, when it holds a slash, whose path begins with it) creates the
// file ZENTREL_PAUSE_MARKER and then waits, until a signal ends the program or half a minute has passed,
// before it goes through. So the test sends its signal at a moment it knows: the file is there, and not
// whole. With ZENTREL_PAUSE_SLOWLY=MS that write and every one after it to such files only waits MS
// milliseconds. Every other write goes through untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/descriptor_path.h"

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);

bool NameContains(int fd, const char* wanted) {
  char target[PATH_MAX];
  if (!zentrel::testing::PathOfDescriptor(fd, target)) return false;
  // A folder's path ("/dir/") picks every file in it, anything else a part of the file's own name.
  if (std::strchr(wanted, '/') != nullptr) return std::strncmp(target, wanted, std::strlen(wanted)) == 0;
  const char* name = std::strrchr(target, '/');
  return std::strstr(name != nullptr ? name + 1 : target, wanted) != nullptr;
}

void Mark(const char* marker) {
  const int made = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (made >= 0) ::close(made);
}

void Wait(long milliseconds) {
  const timespec step{milliseconds / 1000, milliseconds % 1000 * 1'000'000};
  ::nanosleep(&step, nullptr);
}

void BeforeWrite(int fd) {
  static int seen = 0;
  const char* wanted = std::getenv("ZENTREL_PAUSE_WRITES_TO");
  const char* at = std::getenv("ZENTREL_PAUSE_AT_WRITE");
  const char* marker = std::getenv("ZENTREL_PAUSE_MARKER");
  if (wanted == nullptr || at == nullptr || marker == nullptr || !NameContains(fd, wanted)) return;
  ++seen;
  if (const char* slowly = std::getenv("ZENTREL_PAUSE_SLOWLY")) {
    // A program under Wine takes a console's event only between its calls into the host, so there every
    // write waits a while and then goes through.
    if (seen == std::atoi(at)) Mark(marker);
    if (seen >= std::atoi(at)) Wait(std::atol(slowly));
    return;
  }
  if (seen != std::atoi(at)) return;
  Mark(marker);
  for (int tenth = 0; tenth < 300; ++tenth) Wait(100);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* source, size_t count) {
  static const auto next = reinterpret_cast<WriteCall>(::dlsym(RTLD_NEXT, "write"));
  BeforeWrite(fd);
  return next(fd, source, count);
}
