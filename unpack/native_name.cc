/*
 * Takes a path of '/'-joined components apart and appends each one, in the system's form, to a
 * copy of `root`.
 */
#include "unpack/native_name.h"

namespace zentrel::unpack {

std::vector<std::u16string_view> PathComponents(std::u16string_view path) {
  std::vector<std::u16string_view> components;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find(u'/', start);
    // For the last component npos is the count, so substr takes the rest.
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

}  // namespace zentrel::unpack
