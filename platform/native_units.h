#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/native_path.h"

namespace zentrel {

// A path component as the system takes it: the UTF-16 units themselves on Windows, UTF-8 on POSIX. The
// component must hold no surrogate that stands alone, so that UTF-8 carries it exactly (the safe names
// that zentrel-unpack makes hold none).
NativeString NativeComponent(std::u16string_view units);

// An argument as UTF-16, to compare with entry names: on POSIX its bytes read as UTF-8, each byte that is
// not part of UTF-8 becoming U+FFFD.
std::u16string Utf16OfArgument(const NativePath& argument);

// A path that a library's caller gives, in the system's form: as UTF-8 (on POSIX its bytes as they are,
// whatever they hold; on Windows nothing when they are not UTF-8) or as UTF-16 units (on Windows the units
// as they are; on POSIX their UTF-8, a surrogate that stands alone as WTF-8 writes it).
std::optional<NativePath> PathOfUtf8(std::string_view utf8);
std::optional<NativePath> PathOfUtf16(std::u16string_view units);

}  // namespace zentrel
