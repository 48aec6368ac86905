#pragma once

#include "index/output_guard.h"
#include "inspect/command_line.h"
#include "inspect/html_report.h"
#include "platform/environment.h"
#include "platform/native_path.h"
#include "text/text_output.h"

namespace zentrel::inspect {

// The name of the page of a cache dropped onto the program: NAME.html beside the cache NAME.zcache, and
// from the second attempt on "NAME (2).html", "NAME (3).html" and so on, as a desktop names copies.
NativePath PageBesideTheCache(const NativePath& cache, unsigned attempt);

// The attempts at a free name beside the cache before the run gives up.
inline constexpr unsigned PageNameAttempts = 1000;

// Writes the page of `content` where `request` asks (`request.page` is not None), and says on standard
// error what went wrong. Returns whether the page was written whole (and, for a dropped cache, opened).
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
bool PublishPage(const InspectRequest& request, const NativePath& cachePath, const CacheFile& cache, Environment env,
                 TextOutput& out, const PageContent& content);

}  // namespace zentrel::inspect
