#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/native_path.h"

namespace zentrel {

// A file that a program opened: what the store reads and writes through, and what the program itself asks
// of the file around that.
class OpenFile : public File {
 public:
  // Which file this is; nothing when the system cannot tell.
  virtual std::optional<FileIdentity> Identity() const = 0;
  // A regular file (a disk file on Windows): reading it again at a position gives the same bytes, so its
  // reads may be served from blocks read ahead (ReadAheadFile). Pipes, terminals and devices are not.
  virtual bool IsRegular() const = 0;
  // Whether this is a pipe, FIFO or socket: data passes through it, and nothing stays that a later open of
  // a file could reach.
  virtual bool IsPipe() const = 0;
  // Whether opening it for output found no file and created this one.
  virtual bool created() const = 0;
  // For a file that opening it created: makes the folder's entry for it durable, so that the file is
  // still there after a power cut (POSIX keeps a folder's entries apart from the file's data). Nothing to
  // do for a file that was there before, nor where the system journals the entry with the file.
  virtual bool FlushCreation() = 0;
  // False when the system reports that buffered data could not be stored.
  virtual bool Close() = 0;
};

// The files as the programs reach them. The system's own serves the programs; tests give a program one of
// their own, to show what it does when the system fails in ways that a real file system rarely shows.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // An existing file, for reading, shared with others who read or write it. Directories do not open.
  virtual std::unique_ptr<OpenFile> OpenForReading(const NativePath& path) = 0;

  // The file at `path` for reading and writing, created when there is none. An existing file keeps its
  // bytes until they are written over, so that the caller can first make sure it may replace them. Only files that
  // keep what is written open: directories, FIFOs, sockets and pipes do not (a FIFO nobody reads would
  // block the first large write for ever, and nothing written to it could be read back).
  virtual std::unique_ptr<OpenFile> OpenForOutput(const NativePath& path) = 0;

  // Why the last open failed, in the system's words; empty when it does not say.
  virtual std::string LastOpenError() const = 0;

  // Removes the file at `path`; for an output that was created and then refused.
  virtual bool RemoveFile(const NativePath& path) = 0;

  // The identities of the files that standard output and standard error write to, where the system can
  // tell: a file named as the output must not be one of them.
  virtual std::vector<FileIdentity> StandardStreamIdentities() const = 0;

  // Where the running program's file is, as the system reports it.
  virtual std::optional<NativePath> RunningExecutablePath() const = 0;
};

// Standard output and standard error as the programs write to them (platform/console.h says how).
class Console {
 public:
  virtual ~Console() = default;
  virtual void PrintMessage(std::string_view format) = 0;
  virtual void PrintMessage(std::string_view format, const NativePath& path) = 0;
  virtual void PrintText(std::string_view utf8) = 0;
  virtual void PrintErrorText(std::string_view utf8) = 0;
  virtual bool FlushOutput() = 0;
  // Whether the console was opened for this process alone, in a window (a file dropped onto the program, a
  // double click), rather than lent by a shell or a script or opened unseen by a program: a person started
  // it with the mouse, and nobody typed a command line (console_window.h). Never on systems whose terminals
  // belong to the shell that started the program.
  virtual bool IsThisProcessesOwn() const = 0;
  // Opens the file with the desktop's program for its kind, the default browser for a page, without
  // waiting for it (platform/default_program.h); false, with the system's reason, when none could be
  // started. Only for a console of the program's own, where a person dropped a file on the program.
  virtual bool OpenWithDefaultProgram(const NativePath& path, std::string& problem) = 0;
};

// Everything a program reaches of the system beyond its arguments.
struct Environment {
  FileSystem& files;
  Console& console;
};

// The operating system's files and console.
Environment SystemEnvironment();

}  // namespace zentrel
