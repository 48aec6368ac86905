#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "index/output_guard.h"
#include "platform/environment.h"
#include "platform/native_path.h"
#include "platform/staged_output.h"

namespace zentrel::inspect {

// Where a page goes.
enum class PageTarget {
  StandardOutput,  // "--html -"
  NamedFile,       // "--html OUT.html"
  BesideTheCache,  // a cache dropped onto the program: NAME.html, or NAME (2).html and so on, beside it
};

// Writes a whole page, handing its bytes to `write` in pieces.
using PageWriter = std::function<void(const std::function<void(std::string_view)>& write)>;

// The file of a page, written as every page of zentrel-inspect is: whole, to a new file beside its path
// that takes the path's place once it is on the device, so that the path holds the earlier file or the
// whole page, whatever stops the run. Says on standard error what went wrong.
class PageFile {
 public:
  explicit PageFile(Environment env) : files_(env.files), console_(env.console), pages_(env.pages) {}

  // The page at a path that the user named: created, or an existing file replaced, but never one of the
  // files the page is made of (`inputs`, by whatever name they are reached), nor the file that standard
  // output or standard error write to, nor any file of the index family (ClassifyExistingOutput: a cache,
  // a cut one, one of a later version, an extraction, a save's leftover) or one whose content cannot be
  // read: a cache named in the place of OUT by mistake stays as it is. Every reason is checked on the open
  // file itself, before any byte of it changes.
  bool ToNamedFile(const NativePath& path, const std::vector<CacheFile>& inputs, const PageWriter& page);

  // Writes the page whole into `staged` (opened for `path`) and puts it in its place.
  bool Fill(StagedOutput& staged, const NativePath& path, const PageWriter& page);

  bool CannotCreate(const NativePath& path, const std::string& reason);
  bool Failed(const NativePath& path, std::string_view problem);

 private:
  bool Refused(const NativePath& path, std::string_view why);

  FileSystem& files_;
  Console& console_;
  PageMemory& pages_;
};

}  // namespace zentrel::inspect
