#pragma once

#include <memory>
#include <string>

#include "platform/environment.h"
#include "platform/native_path.h"

namespace zentrel::library {

// What the library reaches of the system, as a program's main.cc hands its run the system's environment:
// everything else in the library goes through these.

// Opens the file at `path` for reading; null, with the system's words in `error`, when it cannot.
std::unique_ptr<OpenFile> OpenSystemFile(const NativePath& path, std::string& error);

// The system's page memory, for the store's transfer buffers.
PageMemory& SystemPages();

// Runs `run` with the system's files and pages, a console of the caller's and a desktop that no person
// sees, one run at a time in the process: the system's file system keeps the reason of its last failed
// open for the run that made it.
int RunWithSystemFiles(Console& console, int (*run)(void* context, Environment env), void* context);

}  // namespace zentrel::library
