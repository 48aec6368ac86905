#pragma once

#include <vector>

#include "platform/environment.h"
#include "platform/native_path.h"

namespace zentrel::hdr {

// One run of the tool: loads the index of the cache named by argument 1 and writes it alone to argument 2,
// or to "zentrel.cache.hdr" beside the tool. Returns the exit status: 0 when the index was written, 1
// otherwise.
int RunExtraction(const std::vector<NativePath>& arguments, Environment env);

}  // namespace zentrel::hdr
