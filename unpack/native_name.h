#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path.h"

namespace zentrel::unpack {

// A path component as the system takes it: the UTF-16 units themselves on Windows, UTF-8 on POSIX. The
// component holds no surrogate that stands alone (MakeSafeName replaced those), so UTF-8 carries it exactly.
NativeString NativeComponent(std::u16string_view units);

// The components of a path that MakeSafeName made and NameClaims claimed, '/' between them.
std::vector<std::u16string_view> PathComponents(std::u16string_view path);

// Where a planned path inside `root` is, as the system names it.
NativePath PathInside(const NativePath& root, std::u16string_view path);

// An argument as UTF-16, to compare with entry names: on POSIX its bytes read as UTF-8, each byte that is
// not part of UTF-8 becoming U+FFFD.
std::u16string Utf16OfArgument(const NativePath& argument);

}  // namespace zentrel::unpack
