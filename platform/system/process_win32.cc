#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/system/process.h"

namespace zentrel {
namespace {

bool outputClosedAtStart = false;
std::FILE* outputInPlace = nullptr;
std::FILE* errorsInPlace = nullptr;

// Whether the process has no usable handle for the standard stream `which`: none was handed to it (a
// DETACHED_PROCESS start, a program started by a service), or the one it was handed is no open handle.
bool IsMissing(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
  ::SetLastError(NO_ERROR);
  return ::GetFileType(handle) == FILE_TYPE_UNKNOWN && ::GetLastError() == ERROR_INVALID_HANDLE;
}

// NUL as the standard stream `which`, for the system's callers (GetStdHandle); null when NUL does not open.
HANDLE OpenNullDeviceAs(DWORD which) {
  HANDLE handle =
      ::CreateFileW(L"NUL", which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  ::SetStdHandle(which, handle);
  return handle;
}

// A runtime stream in text mode that writes to `handle`; null without one.
std::FILE* StreamWritingTo(HANDLE handle) {
  const int descriptor = handle ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY) : -1;
  return descriptor < 0 ? nullptr : _fdopen(descriptor, "w");
}

}  // namespace

// A missing standard handle is no number a file could take over, but every write to the runtime's stream
// for it fails, and a program that reports through it would end with a failure where it did its work. It
// is opened on NUL instead, as POSIX opens a closed stream on /dev/null. The runtime's own stream of a
// missing handle holds no descriptor and cannot be reopened (freopen refuses it): the console writes
// through a stream on NUL in its place. Nothing reads standard input through the runtime.
void PrepareProcess() {
  if (IsMissing(STD_INPUT_HANDLE)) OpenNullDeviceAs(STD_INPUT_HANDLE);
  if (IsMissing(STD_OUTPUT_HANDLE)) {
    outputClosedAtStart = true;
    outputInPlace = StreamWritingTo(OpenNullDeviceAs(STD_OUTPUT_HANDLE));
  }
  if (IsMissing(STD_ERROR_HANDLE)) {
    errorsInPlace = StreamWritingTo(OpenNullDeviceAs(STD_ERROR_HANDLE));
    if (errorsInPlace) std::setvbuf(errorsInPlace, nullptr, _IONBF, 0);  // as stderr, which keeps nothing
  }
}

bool StandardOutputWasClosedAtStart() { return outputClosedAtStart; }

std::FILE* StandardOutputStream() { return outputInPlace ? outputInPlace : stdout; }

std::FILE* StandardErrorStream() { return errorsInPlace ? errorsInPlace : stderr; }

std::optional<NativePath> RunningExecutablePath() {
  // The name may exceed MAX_PATH; a result that fills the buffer may have been cut short.
  constexpr std::size_t LongestPath = 32768;
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::nullopt;
    if (length < name.size()) {
      name.resize(length);
      return NativePath(std::move(name));
    }
    if (name.size() > LongestPath) return std::nullopt;
    name.resize(name.size() * 2);
  }
}

}  // namespace zentrel
