#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/native_path.h"
#include "platform/output_folder.h"
#include "platform/page_memory.h"
#include "platform/staged_output.h"

namespace zentrel {

// A file that a program opened: what the store reads and writes through, and what the program itself asks
// of the file around that.
class OpenFile : public File {
 public:
  // Which file this is; nothing when the system cannot tell. On POSIX every open file has one, a device
  // too (its device and inode); on Windows only a file on a disk has one, a device (NUL, COM1, a console)
  // or a pipe none, so such a file cannot be told apart from another and is treated as possibly any.
  virtual std::optional<FileIdentity> Identity() const = 0;
  // A regular file (a disk file on Windows): reading it again at a position gives the same bytes, so its
  // reads may be served from blocks read ahead (ReadAheadFile). Pipes, terminals and devices are not.
  virtual bool IsRegular() const = 0;
  // Whether this is a pipe, FIFO or socket: data passes through it, and nothing stays that a later open of
  // a file could reach.
  virtual bool IsPipe() const = 0;
  // False when the system reports that buffered data could not be stored.
  virtual bool Close() = 0;
};

// The files that standard output and standard error write to, each where it keeps what is written to it
// (a regular file, a disk) and the system can tell which it is.
struct StandardStreamFiles {
  std::optional<FileIdentity> output;
  std::optional<FileIdentity> error;
};

// The files as the programs reach them. The system's own serves the programs; tests give a program one of
// their own, to show what it does when the system fails in ways that a real file system rarely shows.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // An existing file, for reading, shared with others who read or write it. Directories do not open.
  virtual std::unique_ptr<OpenFile> OpenForReading(const NativePath& path) = 0;
  // Standard input as a file to read (a pipe, or a file redirected into it), by the same rules; a terminal
  // or console does not open, since a person would have to type the bytes.
  virtual std::unique_ptr<OpenFile> OpenStandardInput() = 0;
  // Which file standard input reads from, where the system can tell (IdentityAt's rules).
  virtual std::optional<FileIdentity> StandardInputIdentity() const = 0;

  // The output the user named at `path`, to be checked and then written whole or not at all (StagedOutput).
  // What stands there is opened for reading and writing without a byte of it changing, so that the caller
  // can first make sure it may replace it: any file, a FIFO or a device too (opened without waiting for the
  // other end; the caller refuses what it cannot replace). Null when the path cannot be opened: a folder, a
  // link that leads nowhere, a missing folder on the way, a file that may not be written.
  virtual std::unique_ptr<StagedOutput> StageOutput(const NativePath& path) = 0;

  // Why the last open failed, in the system's words; empty when it does not say.
  virtual std::string LastOpenError() const = 0;

  // The folder at `path`, created first when it does not exist (its parent must; `created` tells), for
  // files to be created in without following a link (OutputFolder). The path is the user's own choice, so
  // links on the way to it are followed like any path the user names. Nothing when it cannot be had:
  // NotAFolder when something else stands there, Failed otherwise.
  virtual std::unique_ptr<OutputFolder> OpenOutputFolder(const NativePath& path, bool& created,
                                                         PlaceProblem& problem) = 0;

  // Whether anything stands at `path`, a link followed. False, too, when the system cannot look.
  virtual bool Exists(const NativePath& path) const = 0;

  // The identities of the files that standard output and standard error write to, where the system can
  // tell: a file named as the output must not be one of them.
  virtual std::vector<FileIdentity> StandardStreamIdentities() const = 0;

  // The same, stream by stream: a file that the run reads must not be where standard output writes
  // (`>> cache`, `1<> cache`), nor, for the message that says so, standard error.
  virtual StandardStreamFiles StandardStreams() const = 0;

  // Which file stands at `path`, a link followed, told without opening it for reading, so that nothing an
  // open sets off happens (a FIFO waiting for its writer, a named pipe taking the open for a client).
  // Nothing when no file is there, when it is a pipe, or when the system cannot tell.
  virtual std::optional<FileIdentity> IdentityAt(const NativePath& path) const = 0;

  // Where the running program's file is, as the system reports it.
  virtual std::optional<NativePath> RunningExecutablePath() const = 0;
};

// Standard output and standard error as the programs write to them: standard output is written at once on
// a console or terminal and otherwise collected and written in large pieces, the last at FlushOutput; a
// "%ws" in a message's format stands for its path, rendered faithfully whatever its characters; free text
// is UTF-8, which a console shows as characters and anything else receives as the bytes given.
class Console {
 public:
  virtual ~Console() = default;
  virtual void PrintMessage(std::string_view format) = 0;
  virtual void PrintMessage(std::string_view format, const NativePath& path) = 0;
  virtual void PrintText(std::string_view utf8) = 0;
  virtual void PrintErrorText(std::string_view utf8) = 0;
  // Writes out what standard output still buffers. False when anything printed to it was lost (a full
  // disk, a closed pipe), so that a run whose output is its result does not end as if it had succeeded.
  virtual bool FlushOutput() = 0;
  // From here on, standard output takes line feeds as they are given, for output that ends its lines
  // itself: a CSV table ends its records in CR LF, and a field of it can hold a line feed of its own, which
  // must not become CR LF. Windows otherwise writes each line feed as CR LF; POSIX always takes them as given.
  virtual void KeepLineFeedsAsGiven() = 0;
  // Whether standard error is shown to a person (a terminal or console) rather than kept in a file or
  // pipe, where a line redrawn in place would only leave clutter.
  virtual bool ErrorIsTerminal() const = 0;
  // Whether standard output is a terminal or console, where data that is not text would only garble the
  // screen.
  virtual bool OutputIsTerminal() const = 0;
  // Whether standard output was closed (or, on Windows, missing) when the program started, and is the null
  // device since: whatever is written to it reaches nobody. Messages for people go there as ever; a run
  // whose product is standard output (data, a page) fails instead of ending as if it had succeeded.
  virtual bool OutputClosedAtStart() const = 0;
  // Whether the characters that the programs choose for themselves (an arrow) may go beyond ASCII: on
  // POSIX when the locale's character set is UTF-8, on Windows always (a console takes UTF-16, a file or
  // a pipe UTF-8). Names and paths are written as they are either way.
  virtual bool TakesUnicode() const = 0;
};

// What a program started from the desktop has around it besides its standard streams: the console window
// that a drop or a double click opened for it alone, the wait for a key before that window closes, and the
// desktop's program for each kind of file. Where terminals belong to the shell that started the program
// (POSIX) there is none of this: no window is the program's own, nothing waits, nothing is opened.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // Whether the console was opened for this process alone, in a window (a file dropped onto the program, a
  // double click), rather than lent by a shell or a script or opened unseen by a program: a person started
  // it with the mouse, and nobody typed a command line (platform/system/console_window.h).
  virtual bool WindowIsThisProcessesOwn() const = 0;
  // At the end of a run in a console window of the program's own: waits for a key, so that the window
  // does not close before its last message could be read. Nothing anywhere else.
  virtual void HoldWindowIfOwnedByThisProcess() = 0;
  // Opens the file with the desktop's program for its kind, the default browser for a page, without
  // waiting for it (platform/system/default_program.h); false, with the system's reason, when none could
  // be started. Only for a window of the program's own, where a person dropped a file on the program.
  virtual bool OpenWithDefaultProgram(const NativePath& path, std::string& problem) = 0;
};

// Everything a program reaches of the system beyond its arguments. Only a program's entry point (its
// main.cc) takes the system's own (platform/system/system_environment.h); everything below it is handed
// this.
struct Environment {
  FileSystem& files;
  Console& console;
  Desktop& desktop;
  PageMemory& pages;  // for the store's transfer buffers
};

}  // namespace zentrel
