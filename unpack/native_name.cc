#include "unpack/native_name.h"

#include "platform/utf16.h"
#include "platform/utf8.h"

namespace zentrel {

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
  const std::string& bytes = argument.native();
  std::u16string units;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                 ? 4
                                                                              : 0;
    char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool valid = length != 0 && i + length <= bytes.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      valid = (next & 0xC0) == 0x80;
      point = point << 6 | (next & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    valid = valid && (length == 1 || point >= smallest) && point <= 0x10FFFF && !IsSurrogate(point);
    if (!valid) {
      units += u'\uFFFD';
      ++i;
      continue;
    }
    if (point >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(point);
    }
    i += length;
  }
  return units;
}
#endif

}  // namespace zentrel
