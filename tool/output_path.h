#pragma once

#include <optional>

#include "platform/native_path.h"

namespace zentrel {

// The file the index goes to when no output path is given: "zentrel.cache.hdr" in the directory that holds
// the tool. That directory is argument 0 up to its last separator; when argument 0 has none (the tool
// was found on the search path), it is the directory of the running executable as the system reports it.
NativePath DefaultOutputPath(const NativePath& argument0, const std::optional<NativePath>& runningExecutable);

}  // namespace zentrel
