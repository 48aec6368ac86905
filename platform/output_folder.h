#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/native_path.h"

namespace zentrel {

// Why a folder or file inside an OutputFolder could not be had.
enum class PlaceProblem {
  None,
  Exists,      // a file or folder of that name is already there
  Link,        // the name is a link of some kind, or leads elsewhere as one would: it is never followed
  NotAFolder,  // something other than a folder stands where a folder is needed
  AFolder,     // a folder stands where a file is needed
  TooDeep,     // the folder would be one more open than the process may hold (one is held a level)
  InUse,       // the file is open elsewhere in a way that forbids removing it (Windows)
  Failed,      // the system refused (permissions, a full disk, a name it does not accept)
};

// Why the data of a CreatedFile could not be stored.
enum class StoreProblem {
  None,
  TooLarge,   // the file would pass the file-size limit that the process runs under
  NotPlaced,  // a replacement, written whole, could not take the place of the file it replaces
  Failed,     // the system refused the data (a full disk, an I/O error)
};

// A file that stands in an OutputFolder already, as OpenExistingFile found it. The system's holds it open
// from then on where it must (Windows), so that what a replacement removes is the file that was looked at,
// not whatever the name might lead to by then.
class ExistingFile {
 public:
  virtual ~ExistingFile() = default;
  // The file of that name itself, a link not followed.
  virtual const std::optional<FileIdentity>& identity() const = 0;
  // What the name leads to, a link followed, told the way the file system tells the files it opens: a
  // link to the cache is found by this one, and so is the cache itself where the system has two kinds of
  // number.
  virtual const std::optional<FileIdentity>& reached() const = 0;
};

// How many replacements a run may hold written whole and not yet in place, so that their flushes go to the
// disk together: each holds its temporary file open (and on Windows the old file too), and the removal of
// unfinished files on an interruption keeps a place for each of them.
constexpr std::size_t MostReplacementsUnplaced = 64;

// A file that an OutputFolder created, open for writing: a File like those the store writes, so that
// whatever copies data into it sees the same interface (and a test can stand in a file that fails). A new
// file has its name from the start. A replacement is written under a temporary name beside the file it
// replaces, and takes that file's place only when Close succeeds: a copy that fails, or a Close that does,
// leaves the old file as it was. A file destroyed neither closed nor discarded is discarded.
class CreatedFile : public File {
 public:
  virtual std::optional<FileIdentity> Identity() const = 0;

  // Flush (File) may be called on several created files at once, each from a thread of its own: a run
  // flushes the replacements it holds together, so that the disk commits them in one go.

  // Closes the file and, for a replacement, first flushes it to the disk (unless a Flush has done so since
  // its last change) and puts it in the place of the file it replaces. False when the system reports that the data
  // could not be stored or put in place; the file is then removed again where the system allows (a replacement always
  // is).
  virtual bool Close() = 0;

  // Removes the file again, once its data could not be copied whole; a replacement leaves the file it was
  // to replace as it was.
  virtual void Discard() = 0;

  // Why a Write or Close failed.
  virtual StoreProblem problem() const = 0;
};

// A folder that files are created in without ever following a link: every folder below it is opened by
// name relative to it, refusing a symbolic link or junction, and every file is created new, so that a link
// planted inside it (by the cache's own names or by someone else) cannot redirect a write elsewhere. The
// system's (output_directory.h) says how each system keeps that promise.
class OutputFolder {
 public:
  virtual ~OutputFolder() = default;

  // The folder `name` (one component, no separators) inside this one, created when missing. Refuses a
  // link standing there and anything that is not a folder. This folder must stay open as long as the one
  // returned does.
  virtual std::unique_ptr<OutputFolder> OpenOrCreateFolder(const NativeString& name, PlaceProblem& problem) = 0;

  // A new file `name` inside this one. Nothing of that name may exist; a link of that name counts as
  // existing and is left as it is.
  virtual std::unique_ptr<CreatedFile> CreateNewFile(const NativeString& name, PlaceProblem& problem) = 0;

  // What stands at `name`, when it is a file (or a link, which is not followed) that a replacement could
  // take the place of. Refuses a folder, and on Windows a name whose file the system reaches elsewhere.
  virtual std::unique_ptr<ExistingFile> OpenExistingFile(const NativeString& name, PlaceProblem& problem) = 0;

  // A file to take the place of `old` (from this folder's OpenExistingFile) once written whole: created
  // new under a temporary name in this folder. Refuses a file that cannot be removed (InUse).
  virtual std::unique_ptr<CreatedFile> CreateReplacement(std::unique_ptr<ExistingFile> old, PlaceProblem& problem) = 0;

  // Makes the changes of names inside this folder durable: the replacements put in place in it since.
  // False when the system reports that it could not.
  virtual bool FlushNames() = 0;

  // Whether opening this folder created it.
  virtual bool created() const = 0;

  // Removes this folder, which opening it created, when nothing is in it: a run whose entries under it all
  // failed leaves no empty folder of its own making behind. Nothing for a folder that holds anything or
  // that was there before. Only the last thing done with the folder, once nothing inside it is open.
  virtual void RemoveIfEmpty() = 0;
};

}  // namespace zentrel
