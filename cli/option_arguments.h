#pragma once

#include <algorithm>
#include <string_view>

#include "platform/native_path.h"
#include "platform/system_kind.h"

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

// Whether `argument` is "/?", with which Windows command lines ask a program for help. No Windows file can
// be named so ("?" is not allowed in a name); elsewhere it is a path like any other.
inline bool IsWindowsHelpQuestion(const NativePath& argument) { return BuiltForWindows && ArgumentIs(argument, "/?"); }

}  // namespace zentrel
