#pragma once

#include <vector>

#include "platform/native_path.h"
#include "platform/system/interruption.h"
#include "platform/system/process.h"

// ZENTREL_PROGRAM_ENTRY(run) defines the program's entry point: it hands `run`, an
// `int (const std::vector<zentrel::NativePath>&)`, the command line's arguments in the system's own form,
// argument 0 first, and ends the program with the status `run` returns. The process is prepared first
// (PrepareProcess), and an interruption from then on removes the files the run has not finished
// (interruption.h).
//
// On Windows the entry point is wmain, so that the arguments arrive in UTF-16 whatever the code page. The
// runtime splits the command line into arguments by the standard rules and, with _dowildcard at 0, expands
// no wildcards: an argument holding * or ? reaches the program as typed.
#ifdef _WIN32
#define ZENTREL_PROGRAM_ENTRY(run)                             \
  extern "C" {                                                 \
  int _dowildcard = 0;                                         \
  }                                                            \
  int wmain(int count, wchar_t** arguments) {                  \
    ::zentrel::PrepareProcess();                               \
    ::zentrel::RemoveUnfinishedFilesOnInterruption();          \
    return run(::zentrel::CollectArguments(count, arguments)); \
  }
#else
#define ZENTREL_PROGRAM_ENTRY(run)                             \
  int main(int count, char** arguments) {                      \
    ::zentrel::PrepareProcess();                               \
    ::zentrel::RemoveUnfinishedFilesOnInterruption();          \
    return run(::zentrel::CollectArguments(count, arguments)); \
  }
#endif
