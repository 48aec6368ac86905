/*
 * Ignores SIGPIPE process-wide, and finds the running program's path through the /proc link.
 */
#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/process.h"

namespace zentrel {

void KeepRunningWhenOutputIsClosed() { ::signal(SIGPIPE, SIG_IGN); }

std::optional<NativePath> RunningExecutablePath() {
  std::string target(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
  // readlink cuts a long target short without an error, so a full 4096 bytes may be a truncated
  // path: at most 4095 are accepted.
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(length));
  return NativePath(std::move(target));
}

}  // namespace zentrel
