#pragma once

#include <cstdio>
#include <optional>
#include <vector>

#include "platform/native_path.h"

namespace zentrel {

// The entry point's arguments in the system's own form, argument 0 first.
std::vector<NativePath> CollectArguments(int count, NativeChar** arguments);

// Puts the process in the state every program starts its run in, before anything else happens:
// - a standard stream that was closed when the program started (POSIX), or that the process was started
//   without (Windows: a DETACHED_PROCESS start has no standard handles at all), is opened on the null
//   device, so that the first file the program opens cannot take its number and receive the messages
//   meant for the stream (nor be refused as a standard stream when it is named as an output), and a
//   message written to it is not a failure that changes the run's status;
// - a write that cannot be done fails like any other failed write instead of ending the program: a write
//   to a pipe or socket whose reader has gone, and one beyond the file-size limit (POSIX raises a signal
//   for each; Windows reports both as errors).
void PrepareProcess();

// Whether standard output was one of the streams that PrepareProcess opened on the null device: whatever
// the program writes to it reaches nobody, which a program whose product is standard output must not take
// for success.
bool StandardOutputWasClosedAtStart();

#ifdef _WIN32
// The runtime's streams that standard output and standard error are written through where they are no
// console: stdout and stderr, or, for a stream that the process was started without, the one on NUL that
// PrepareProcess opened in its place.
std::FILE* StandardOutputStream();
std::FILE* StandardErrorStream();
#endif

// Where the running program's file is, as the system reports it.
std::optional<NativePath> RunningExecutablePath();

}  // namespace zentrel
