#pragma once

#include <optional>

#include "inspect/model/page_file.h"
#include "platform/environment.h"
#include "platform/native_path.h"

namespace zentrel::inspect {

// What --diff compares.
enum class DiffOf {
  Indexes,          // OLD and NEW
  IndexesAndData,   // --data: and the data of the entries matched between them
  IndexAndItsSave,  // --plan: OLD and what a save of it would write
};

// How much of a comparison goes to standard output as text.
enum class DiffShown {
  Whole,    // the summary line, the two files, every field and row that differs
  Summary,  // --stat: the summary line and the two files
  Nothing,  // --quiet: the status alone
};

struct DiffRequest {
  DiffOf of = DiffOf::Indexes;
  bool json = false;  // one document
  DiffShown shown = DiffShown::Whole;
  NativePath older;
  NativePath newer;  // none for IndexAndItsSave
  // --html: the comparison as a page (model/page_file.h: standard output or a named file), in place of
  // the report on standard output.
  std::optional<PageTarget> page;
  NativePath pageFile;
};

// zentrel-inspect --diff: compares two indexes, or with --plan an index with what a save of it would write,
// and reports what differs. Returns the exit status as diff(1) and cmp(1) give it: 0 when nothing differs,
// 1 when something does, 2 when a file cannot be opened or loaded, its data cannot be read, the output
// or the page cannot be written, or nothing can be said (two indexes of an unknown version, whose tables are unread).
int RunDiff(const DiffRequest& request, Environment env);

}  // namespace zentrel::inspect
