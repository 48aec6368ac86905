#pragma once

#include <string>

#include "platform/native_path.h"

namespace zentrel {

// A path as valid UTF-8, for a Console's PrintText, with every character of it visible: on POSIX the
// path's bytes where they form UTF-8 and \xHH for each byte that does not; on Windows its UTF-16 units as
// UTF-8 and \uHHHH for a surrogate that stands alone.
std::string PathText(const NativePath& path);

}  // namespace zentrel
