/*
 * Copies UTF-16 units one for one between char16_t and wchar_t, so an unpaired surrogate passes
 * through unchanged. Only PathOfUtf8 decodes, and only it can return nothing.
 */
#include "platform/native_units.h"
#include "platform/utf8_sequence.h"

namespace zentrel {

NativeString NativeComponent(std::u16string_view units) { return NativeString(units.begin(), units.end()); }

std::u16string Utf16OfArgument(const NativePath& argument) {
  return std::u16string(argument.native().begin(), argument.native().end());
}

std::optional<NativePath> PathOfUtf8(std::string_view utf8) {
  const std::optional<std::u16string> units = Utf16OfUtf8(utf8, /*replaceInvalid=*/false);
  // Malformed UTF-8 gives no path, rather than one naming something else.
  if (!units) return std::nullopt;
  return NativePath(std::wstring(units->begin(), units->end()));
}

std::optional<NativePath> PathOfUtf16(std::u16string_view units) {
  return NativePath(std::wstring(units.begin(), units.end()));
}

}  // namespace zentrel
