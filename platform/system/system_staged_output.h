#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_identity.h"
#include "platform/native_path.h"
#include "platform/staged_output.h"
#include "platform/system/interruption.h"
#include "platform/system/native_handle.h"
#include "platform/system/system_file.h"

// Internal to platform/: the system's StagedOutput, which the programs reach through their environment's
// FileSystem::StageOutput (environment.h).

namespace zentrel {

// A StagedOutput of the system.
//
// POSIX: the file the path leads to is opened for reading and writing, and its folder is held open; the
// temporary file is created in that folder by name relative to it (O_EXCL, O_NOFOLLOW), given the old
// file's mode (and owner and group where the system allows), and flushed. On Linux it then takes the old
// file's place by an exchange of the two names (renameat2 with RENAME_EXCHANGE), after which the file that
// the temporary name holds must be the one that was checked, or the two are exchanged back; a new output
// takes its name by a rename that never replaces (RENAME_NOREPLACE, or a hard link). Where the file system
// has neither, the name is compared with the checked file just before a plain rename, which leaves the
// moment between the two. The folder is flushed last.
//
// Windows: the file the path leads to is held open for reading and writing without sharing its removal,
// so that for the whole run no other program can move, remove or replace it, nor rename a folder above
// it. At the end the hold is let go and the temporary file, flushed, is renamed over it through its own
// handle (FileRenameInfo, replacing), and flushed again, which writes the rename through to the disk; the
// moment between the two calls is the one in which another program could put a file of its own at the
// path, which would then be the one replaced. A new output's rename never replaces. The temporary file
// takes the old file's attributes (hidden, system, archive, not indexed); its permissions are the ones a
// new file in that folder gets.
class SystemStagedOutput final : public StagedOutput {
 public:
  // The output at `path`: what stands there is opened, or, when nothing does, its folder. Null when the
  // path cannot be opened (the system's reason is then its last error): a folder, a link that leads
  // nowhere, a folder on the way that does not exist or cannot be entered, a file that may not be written.
  static std::unique_ptr<SystemStagedOutput> Open(const NativePath& path);

  ~SystemStagedOutput() override;
  SystemStagedOutput(const SystemStagedOutput&) = delete;
  SystemStagedOutput& operator=(const SystemStagedOutput&) = delete;

  OpenFile* existing() override { return existing_.get(); }
  File* Start() override;
  bool inPlace() const override { return inPlace_; }
  File* StartInPlace() override;
  PlaceOutcome Place() override;
  void Abandon() override;
  std::string LastError() const override { return error_; }

 private:
  SystemStagedOutput() = default;
  // Keeps the system's reason for the last call that failed, and returns `outcome`.
  template <typename Outcome>
  Outcome Noted(Outcome outcome) {
    error_ = LastSystemErrorText();
    return outcome;
  }
  // Whether the folder of the output is known, to make the temporary file in.
  bool HasFolder() const;
  // Place() of a file written in place: flushed and closed.
  PlaceOutcome PlaceInPlace();
  // Creates the temporary file beside the output; false, with the reason noted, when it cannot be had.
  bool CreateTemporary(bool& refused);
  // Removes the temporary file and forgets it.
  void RemoveTemporary();
  PlaceOutcome PlaceTemporary();

  std::unique_ptr<SystemFile> existing_;  // what stands at the path, links followed
  std::optional<FileIdentity> checked_;   // its identity as it was opened
  NativeString name_;                     // the output's name in its folder (the file a link leads to)
  std::unique_ptr<SystemFile> temporary_;
  NativeString temporaryName_;
  UnfinishedFile unfinished_;  // the temporary file, removed if the run is interrupted
  bool inPlace_ = false;
  std::string error_;
#ifdef _WIN32
  NativeString folder_;                // the folder's path in its extended-length form, with a separator
  NativeHandle folderHold_ = nullptr;  // a new output's folder, held so that it keeps its name
  std::uint32_t attributes_ = 0;       // the old file's attributes that the new one takes
  bool createdHere_ = false;           // the existing file is a stream that opening the output created
#else
  NativeHandle folder_ = -1;   // the folder the output is in, held open
  std::uint32_t mode_ = 0666;  // the permissions the new file gets: the old file's
  std::optional<std::uint32_t> owner_, group_;
#endif
};

}  // namespace zentrel
