#pragma once

#include <vector>

#include "platform/environment.h"
#include "platform/native_path.h"

namespace zentrel::unpack {

// The whole run of zentrel-unpack for these arguments (argument 0 first); returns the exit status.
int RunUnpack(const std::vector<NativePath>& arguments, Environment env);

}  // namespace zentrel::unpack
