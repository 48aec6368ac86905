#pragma once

#include <string_view>

#include "platform/native_path.h"

namespace zentrel {

// One message to standard output. Each "%ws" in `format` stands for `path`, rendered faithfully whatever
// its characters. Standard output keeps the runtime's buffering: immediate on a console, flushed at the
// end of the run when redirected.
void PrintMessage(std::string_view format);
void PrintMessage(std::string_view format, const NativePath& path);

}  // namespace zentrel
