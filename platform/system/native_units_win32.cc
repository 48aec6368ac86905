#include "platform/native_units.h"
#include "platform/utf8_sequence.h"

namespace zentrel {

NativeString NativeComponent(std::u16string_view units) { return NativeString(units.begin(), units.end()); }

std::u16string Utf16OfArgument(const NativePath& argument) {
  return std::u16string(argument.native().begin(), argument.native().end());
}

std::optional<NativePath> PathOfUtf8(std::string_view utf8) {
  std::wstring units;
  for (std::string_view rest = utf8; !rest.empty();) {
    const std::size_t length = Utf8SequenceLength(rest);
    if (length == 0) return std::nullopt;
    const char32_t point = DecodeUtf8(rest, length);
    if (point >= 0x10000) {
      units += static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
      units += static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      units += static_cast<wchar_t>(point);
    }
    rest.remove_prefix(length);
  }
  return NativePath(units);
}

std::optional<NativePath> PathOfUtf16(std::u16string_view units) {
  return NativePath(std::wstring(units.begin(), units.end()));
}

}  // namespace zentrel
