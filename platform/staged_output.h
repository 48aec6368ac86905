#pragma once

#include <functional>
#include <string>

#include "platform/file.h"
#include "platform/file_identity.h"

namespace zentrel {

class OpenFile;

// How putting a staged file at its output's path went.
enum class PlaceOutcome {
  Placed,   // the path holds the new file, and the folder's change is on the device
  Changed,  // the path no longer holds the file that was checked (or, for a new output, a file appeared
            // there meanwhile): it keeps what it holds now, and the new file is removed
  Refused,  // the system does not let the new file take the path's place (permissions, a file in use):
            // the path keeps what it held, and the new file is removed
  Failed,   // the system reported a failure; the path holds what it held or, where the move itself was
            // made, the new file
};

// An output that a program writes at a path the user named (zentrel-hdr's index, zentrel-inspect's page),
// so that whatever ends the run, a crash, a power cut or a signal, the path holds either what stood there
// before or the finished new file, never a part of one.
//
// What stands at the path is opened first, links followed as for any path the user names, so that it can
// be checked before anything changes. The new file is written to a temporary file beside the file that the
// path leads to, and takes its place in one step once it is whole; the temporary file is removed when it
// is not placed, and when the run is interrupted before it is (platform/interruption.h). Where that folder
// takes no new file but the existing file may be written, it is written in place instead.
class StagedOutput {
 public:
  virtual ~StagedOutput() = default;

  // The file that stands at the path, open for reading and writing, for the checks; null when there is
  // none. It stays open until the new file is placed or abandoned.
  virtual OpenFile* existing() = 0;

  // Starts the new file: a temporary file in the folder of the file that the path leads to, created new
  // (never through a link), with the permissions of the existing file; where that folder takes no new file
  // and there is an existing file, the existing file itself, to be written in place (inPlace()). Null when
  // neither can be had, with the system's reason in LastError.
  virtual File* Start() = 0;
  virtual bool inPlace() const = 0;

  // Gives up the temporary file after Place refused it and writes the existing file in place instead; null
  // when there is none, or it is no longer the file that was checked.
  virtual File* StartInPlace() = 0;

  // Once the new file is written whole: flushes it, and puts it at the path in one step. An existing file
  // is replaced only while it is still the file that was checked; a new output never replaces a file that
  // appeared meanwhile. Then the folder's change is made durable. A file written in place is flushed and
  // closed; it is never refused.
  virtual PlaceOutcome Place() = 0;

  // Removes the temporary file: the path keeps what it held.
  virtual void Abandon() = 0;

  // Why the last step failed, in the system's words; empty when it does not say.
  virtual std::string LastError() const = 0;
};

// What WriteStaged did.
enum class StagedWrite {
  Written,      // the path holds the new file, whole and on the device
  NotStarted,   // no file could be had to write to; the path holds what it held
  WriteFailed,  // writing failed: the path holds what it held, or, written in place, a part of the new file
  Changed,      // the path no longer held the file that was checked when the new one was to take its place:
                // it keeps what it holds
  PlaceFailed,  // the new file could not be put in place or made durable there
};

// Writes `output` with `write`, which writes the whole new file to the file it is given, from its start,
// and puts it in place; where the system refuses the move, the same is written in place.
StagedWrite WriteStaged(StagedOutput& output, const std::function<bool(File&)>& write);

}  // namespace zentrel
