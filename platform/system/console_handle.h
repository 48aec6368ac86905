#pragma once

#include "platform/system/native_handle.h"

namespace zentrel {

// Windows only: whether `handle` is a console, rather than a file, a pipe or a device such as NUL. The one
// test that the console, its window and the terminal question all ask, so that they agree.
bool IsConsoleHandle(NativeHandle handle);

}  // namespace zentrel
