#pragma once

#include <algorithm>
#include <string_view>

#include "platform/native_path.h"

namespace zentrel {

// Whether `argument` is exactly `option`. Options are ASCII, so comparing unit by unit holds for both
// forms of the system's strings.
inline bool ArgumentIs(const NativePath& argument, std::string_view option) {
  return std::ranges::equal(argument.native(), option,
                            [](NativeChar unit, char c) { return unit == static_cast<NativeChar>(c); });
}

// Whether `argument` is written as an option: a "-" followed by anything. A "-" alone is a file name.
inline bool LooksLikeOption(const NativePath& argument) {
  const NativeString& units = argument.native();
  return units.size() > 1 && units[0] == static_cast<NativeChar>('-');
}

}  // namespace zentrel
