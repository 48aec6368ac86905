#include "unpack/native_name.h"

#include "platform/utf16.h"
#include "platform/utf8.h"
#include "platform/utf8_sequence.h"

namespace zentrel::unpack {

std::vector<std::u16string_view> PathComponents(std::u16string_view path) {
  std::vector<std::u16string_view> components;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find(u'/', start);
    components.push_back(path.substr(start, end == std::u16string_view::npos ? end : end - start));
    if (end == std::u16string_view::npos) return components;
    start = end + 1;
  }
}

NativePath PathInside(const NativePath& root, std::u16string_view path) {
  NativePath inside = root;
  for (const std::u16string_view component : PathComponents(path)) inside /= NativeComponent(component);
  return inside;
}

#ifdef _WIN32
NativeString NativeComponent(std::u16string_view units) { return NativeString(units.begin(), units.end()); }

std::u16string Utf16OfArgument(const NativePath& argument) {
  return std::u16string(argument.native().begin(), argument.native().end());
}
#else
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
#endif

}  // namespace zentrel::unpack
