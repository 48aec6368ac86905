#pragma once

#include <optional>

#include "platform/native_path.h"

namespace zentrel::hdr {

// The name of the file the index goes to when no output path is given.
inline constexpr const char* DefaultOutputName = "zentrel.cache.hdr";

// That file in the directory that holds the tool. The directory is argument 0 up to its last separator;
// when argument 0 has none (the tool was found on the search path), it is the directory of the running
// executable as the system reports it. Nothing when neither tells: the file must not silently land in the
// current directory instead.
std::optional<NativePath> DefaultOutputPath(const NativePath& argument0,
                                            const std::optional<NativePath>& runningExecutable);

}  // namespace zentrel::hdr
