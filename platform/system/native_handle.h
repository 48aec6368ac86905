#pragma once

#include <cstdint>

namespace zentrel {

// What the system hands out for an open file or folder: a HANDLE on Windows, a descriptor on POSIX.
#ifdef _WIN32
using NativeHandle = void*;

// Whether a call that opens or creates gave a handle: the calls report failure with null or with
// INVALID_HANDLE_VALUE (all ones), depending on the call.
inline bool Opened(NativeHandle handle) {
  return handle != nullptr && handle != reinterpret_cast<NativeHandle>(static_cast<std::intptr_t>(-1));
}
#else
using NativeHandle = int;
#endif

}  // namespace zentrel
