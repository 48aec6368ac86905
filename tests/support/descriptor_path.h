#pragma once

// For the libraries that the CLI tests preload into a program (POSIX): the path of the file that a
// descriptor is open on, as the system reports it.
#include <unistd.h>

#include <climits>
#include <cstdio>

namespace zentrel::testing {

// Writes the path into `target` (PATH_MAX bytes); false when the system does not tell.
inline bool PathOfDescriptor(int fd, char (&target)[PATH_MAX]) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  return true;
}

}  // namespace zentrel::testing
