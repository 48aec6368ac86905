#pragma once

#include "platform/system/native_handle.h"

#ifndef _WIN32
#include <signal.h>
#endif

// Internal to platform/: the files that an interrupted run removes, which the system's output files
// (system_staged_output.h, output_directory.h) register themselves with.

namespace zentrel {

// From here on, a run that is interrupted from outside removes the files it is writing that are not whole
// yet, and then ends as it would have without this: on POSIX SIGINT, SIGTERM and SIGHUP (any of them that
// the process does not ignore) are caught, the files removed, and the signal raised again with its default
// action, so that whoever sent it sees the program ended by it; on Windows Ctrl-C, Ctrl-Break and the
// closing of the console window are handled, the files marked to be removed, and the system ends the
// program with its usual exit code. What was written whole stays.
void RemoveUnfinishedFilesOnInterruption();

// One file that the run removes when it is interrupted before Finished. It is registered before the file
// exists, so that no moment is left in which the file stands without being known:
//
//   UnfinishedFile unfinished;
//   unfinished.Creating(folder, name);       // before the call that creates it
//   const int fd = openat(folder, name, ...);
//   unfinished.Created(fd >= 0);             // the file is there, or no file was made
//   ... write it ...
//   unfinished.Finished();                   // whole, or removed by the program itself
//
// An interruption while the file is being created waits until Created (POSIX: the signal is taken up
// again there), so that a file that was there before, whose creation failed, is never removed. The table
// is fixed (a batch of replacements and a few files beside it, MostReplacementsUnplaced, output_folder.h) and touched
// without locks or allocation, as a signal handler must; a file beyond it, or whose name is too long for it, is simply
// not removed. While one lives, an interruption waits until it is gone: the few calls that give a finished file its
// final place (a rename and the removal of what it replaced) are made whole, and the run ends after them,
// leaving neither a finished file under its temporary name nor a file half moved.
class InterruptionsHeld {
 public:
  InterruptionsHeld();
  ~InterruptionsHeld();
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t before_;  // the signal mask before
#endif
};

class UnfinishedFile {
 public:
  UnfinishedFile() = default;
  ~UnfinishedFile() { Finished(); }
  UnfinishedFile(UnfinishedFile&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  UnfinishedFile& operator=(UnfinishedFile&&) = delete;

#ifdef _WIN32
  // The file is removed through its handle, opened with DELETE access.
  void Creating();
  void Created(NativeHandle handle);  // null or INVALID_HANDLE_VALUE: none was made
#else
  // The file is removed by its name in the open folder `folder`, which stays open until Finished.
  void Creating(NativeHandle folder, const char* name);
  void Created(bool created);
#endif

  // No longer removed on an interruption: the file is whole, or the program has removed it itself. Call
  // it before the file takes its final place, not after: an interruption in between leaves the file as it
  // is rather than removing it from its final place. On Windows, where the interruption runs on a thread of
  // its own, a file that it has already marked for removal keeps this thread here until the process ends,
  // so that the handle is never closed or reused under it.
  void Finished();

 private:
  int slot_ = -1;
};

}  // namespace zentrel
