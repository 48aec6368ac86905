#pragma once

#include "platform/native_path.h"
#include "platform/system/native_handle.h"

// Internal to platform/, Windows only: moving and removing a file through a handle opened on it (with
// DELETE access), so that what is moved or removed is the file that was opened and checked, never whatever
// its path leads to at that moment.

namespace zentrel {

#ifdef _WIN32
// Gives the file of `handle` the path `target` (in the extended-length form), replacing a file there only
// when `replace` says so.
bool MoveByHandle(NativeHandle handle, const NativeString& target, bool replace);

// Marks the file of `handle` to be removed when the handle closes, or no longer.
bool SetRemovedOnClose(NativeHandle handle, bool removed);
#endif

}  // namespace zentrel
