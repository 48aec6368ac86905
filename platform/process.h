#pragma once

#include <optional>
#include <vector>

#include "platform/native_path.h"

namespace zentrel {

// The entry point's arguments in the system's own form, argument 0 first.
std::vector<NativePath> CollectArguments(int count, NativeChar** arguments);

// Where the running program's file is, as the system reports it.
std::optional<NativePath> RunningExecutablePath();

}  // namespace zentrel
