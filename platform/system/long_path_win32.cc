#include <windows.h>

#include "platform/system/long_path.h"

namespace zentrel {
namespace {

// wchar_t is a UTF-16 unit on Windows: the two string forms hold the same units.
std::u16string_view Units(std::wstring_view text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

std::optional<std::wstring> FullPathOf(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return std::nullopt;
    // A length that does not fit is the size needed, its terminating null included.
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);
  }
  return std::nullopt;  // the current directory changed under us twice
}

}  // namespace

NativeString SystemPathOf(const NativePath& path) {
  const NativeString& given = path.native();
  if (given.empty() || IsVerbatimPath(Units(given))) return given;
  const std::optional<std::wstring> full = FullPathOf(given);
  if (!full) return given;
  const std::optional<std::u16string> extended = ExtendedLengthForm(Units(*full));
  if (!extended) return given;
  return NativeString(reinterpret_cast<const wchar_t*>(extended->data()), extended->size());
}

bool NamesAPipe(const NativePath& path) { return NamesAPipe(Units(path.native())); }

}  // namespace zentrel
