#pragma once

#include <optional>
#include <vector>

#include "platform/native_path.h"

namespace zentrel {

// The entry point's arguments in the system's own form, argument 0 first.
std::vector<NativePath> CollectArguments(int count, NativeChar** arguments);

// Puts the process in the state every program starts its run in, before anything else happens:
// - a standard stream that was closed when the program started is opened on the null device, so that the
//   first file the program opens cannot take its number and receive the messages meant for the stream
//   (nor be refused as a standard stream when it is named as an output);
// - a write that cannot be done fails like any other failed write instead of ending the program: a write
//   to a pipe or socket whose reader has gone, and one beyond the file-size limit (POSIX raises a signal
//   for each; Windows reports both as errors).
void PrepareProcess();

// Where the running program's file is, as the system reports it.
std::optional<NativePath> RunningExecutablePath();

}  // namespace zentrel
