#include <windows.h>

#include <string>

#include "platform/system/process.h"

namespace zentrel {

// A missing standard handle is no number a file could take over, and both writes already fail with an
// error.
void PrepareProcess() {}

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
