/*
 * Converts names and paths between UTF-16 and the bytes of POSIX paths; neither PathOf function
 * refuses its input here.
 */
#include "platform/native_units.h"
#include "platform/utf16.h"
#include "platform/utf8.h"
#include "platform/utf8_sequence.h"

namespace zentrel {

NativeString NativeComponent(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  ForEachCodePoint(units, [&out](char32_t point, bool) { AppendUtf8(out, point); });
  return out;
}

std::u16string Utf16OfArgument(const NativePath& argument) {
  // Dereferenced without a check, which relies on replaceInvalid yielding a string even for
  // malformed bytes.
  return *Utf16OfUtf8(argument.native(), /*replaceInvalid=*/true);
}

std::optional<NativePath> PathOfUtf8(std::string_view utf8) { return NativePath(std::string(utf8)); }

std::optional<NativePath> PathOfUtf16(std::u16string_view units) { return NativePath(NativeComponent(units)); }

}  // namespace zentrel
