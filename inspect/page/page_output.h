#pragma once

#include "inspect/model/page_file.h"
#include "platform/environment.h"
#include "platform/native_path.h"

namespace zentrel::inspect {

// The page of one cache: one file that holds every report, to open in a browser.
struct PageRequest {
  PageTarget target = PageTarget::StandardOutput;
  NativePath out;  // for a NamedFile (model/page_file.h)
  NativePath cache;
};

// Loads the cache, works out every report of it and writes its page where `request` asks:
//
// - Standard output: the page's bytes as they are.
// - A named file: created, or an existing one replaced, but never the cache itself (by whatever name it
//   is reached), nor the file that standard output or standard error write to, nor any file of the index
//   family (ClassifyExistingOutput: a cache, a cut one, one of a later version, an extraction, a save's
//   leftover) or one whose content cannot be read: a cache named in the place of OUT by mistake stays as
//   it is. The page is written whole to a new file beside it before it takes the path's place, so that the
//   path holds the earlier file or the whole page, whatever stops the run.
// - Beside a dropped cache: always a new file, the first free name of PageBesideTheCache; then the
//   summary and the page's path on standard output, and the page opened with the default browser.
//
// Says on standard error what went wrong. Returns the exit status: 0 when the page was written whole
// (and, for a dropped cache, opened) and shows the index checked, 1 otherwise: also when the file's length
// could not be told, so that the checks against its end were not made.
int RunPage(const PageRequest& request, Environment env);

// The name of the page of a cache dropped onto the program: NAME.html beside the cache NAME.zcache, and
// from the second attempt on "NAME (2).html", "NAME (3).html" and so on, as a desktop names copies.
NativePath PageBesideTheCache(const NativePath& cache, unsigned attempt);

// The attempts at a free name beside the cache before the run gives up.
inline constexpr unsigned PageNameAttempts = 1000;

}  // namespace zentrel::inspect
