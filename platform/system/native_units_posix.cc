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
  std::u16string units;
  for (std::string_view rest = argument.native(); !rest.empty();) {
    const std::size_t length = Utf8SequenceLength(rest);
    if (length == 0) {
      units += u'\uFFFD';
      rest.remove_prefix(1);
      continue;
    }
    const char32_t point = DecodeUtf8(rest, length);
    if (point >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(point);
    }
    rest.remove_prefix(length);
  }
  return units;
}

std::optional<NativePath> PathOfUtf8(std::string_view utf8) { return NativePath(std::string(utf8)); }

std::optional<NativePath> PathOfUtf16(std::u16string_view units) { return NativePath(NativeComponent(units)); }

}  // namespace zentrel
