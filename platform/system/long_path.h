#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/native_path.h"

namespace zentrel {

// Windows limits a path in its usual form to 260 characters unless it is handed over in the extended-length
// form, "\\?\C:\dir\file" or "\\?\UNC\server\share\file", which the system takes as it is, without
// resolving "." or "..", turning "/" into "\" or stripping trailing dots and spaces. So only a path that
// has already been through that resolution (GetFullPathNameW) may be put in this form.
//
// The extended-length form of such a full path, or nothing when it has none and is best passed as it was:
// a device ("\\.\NUL", "\\.\pipe\name"), a path already in the form, anything that is not a drive or UNC
// path. Units are UTF-16 on every system, so that the rule is tested everywhere.
std::optional<std::u16string> ExtendedLengthForm(std::u16string_view fullPath);

// Whether a path as the user gave it must reach the system unresolved: it is already in the extended-length
// or device form ("\\?\", "\??\", "\\.\"), which resolution could change.
bool IsVerbatimPath(std::u16string_view path);

// Whether a path names a pipe: "\\HOST\pipe\NAME" ("\\.\pipe\NAME" on this computer, "\\?\pipe\NAME",
// either separator, "pipe" in any case) or "\??\pipe\NAME". Opening one connects to it as a client,
// which its server may serve only once.
bool NamesAPipe(std::u16string_view path);

#ifdef _WIN32
// The path to hand to the system's file calls for `path`: its extended-length form where it has one,
// otherwise `path` itself. Messages keep showing `path` as the user gave it.
NativeString SystemPathOf(const NativePath& path);

// NamesAPipe of the path as the user gave it.
bool NamesAPipe(const NativePath& path);
#endif

}  // namespace zentrel
