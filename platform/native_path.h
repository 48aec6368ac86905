#pragma once

#include <filesystem>

namespace zentrel {

// Paths travel in the system's own form: UTF-16 units on Windows, raw bytes on POSIX. A name that is not
// valid in any encoding still opens and is printed exactly as it was given.
using NativePath = std::filesystem::path;
using NativeString = NativePath::string_type;
using NativeChar = NativePath::value_type;

#ifdef _WIN32
// A forward slash is not a separator for the tool's own path rules on Windows.
inline constexpr NativeChar PathSeparator = L'\\';
#else
inline constexpr NativeChar PathSeparator = '/';
#endif

}  // namespace zentrel
