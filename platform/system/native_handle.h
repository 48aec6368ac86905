#pragma once

namespace zentrel {

// What the system hands out for an open file or folder: a HANDLE on Windows, a descriptor on POSIX.
#ifdef _WIN32
using NativeHandle = void*;
#else
using NativeHandle = int;
#endif

}  // namespace zentrel
