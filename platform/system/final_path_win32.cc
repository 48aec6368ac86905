#include <windows.h>

#include "platform/system/final_path.h"

namespace zentrel {

std::optional<std::wstring> FinalPathOfHandle(HANDLE handle, unsigned long flags) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), flags);
    if (length == 0) return std::nullopt;
    // A length that does not fit is the size needed, its terminating null included.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
  return std::nullopt;
}

}  // namespace zentrel
