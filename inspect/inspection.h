#pragma once

#include <vector>

#include "platform/environment.h"
#include "platform/native_path.h"

namespace zentrel::inspect {

// One run of zentrel-inspect: reads the index of every file named and reports on it, writing nothing but
// standard output, standard error and the page that --html asks for (or that a dropped cache gets).
// Returns the exit status: 0 when all is well, 1 when a check found something or a file could not be
// opened or loaded, 2 for bad usage.
int RunInspection(const std::vector<NativePath>& arguments, Environment env);

}  // namespace zentrel::inspect
