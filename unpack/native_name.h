#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path.h"
#include "platform/native_units.h"

namespace zentrel::unpack {

// The components of a path that MakeSafeName made and NameClaims claimed, '/' between them.
std::vector<std::u16string_view> PathComponents(std::u16string_view path);

// Where a planned path inside `root` is, as the system names it.
NativePath PathInside(const NativePath& root, std::u16string_view path);

}  // namespace zentrel::unpack
