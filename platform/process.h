#pragma once

#include <optional>
#include <vector>

#include "platform/native_path.h"

namespace zentrel {

// The entry point's arguments in the system's own form, argument 0 first.
std::vector<NativePath> CollectArguments(int count, NativeChar** arguments);

// From now on a write to a pipe or socket whose reader has gone fails like any other failed write, instead
// of ending the program (POSIX raises a signal for it; Windows already reports it as an error).
void KeepRunningWhenOutputIsClosed();

// Where the running program's file is, as the system reports it.
std::optional<NativePath> RunningExecutablePath();

}  // namespace zentrel
