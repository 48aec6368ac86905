#pragma once

#include "inspect/command_line.h"
#include "platform/environment.h"

namespace zentrel::inspect {

// zentrel-inspect --diff: compares two indexes, or with --plan an index with what a save of it would write,
// and reports what differs. Returns the exit status as diff(1) and cmp(1) give it: 0 when nothing differs,
// 1 when something does, 2 when a file cannot be opened or loaded, its data cannot be read, the output
// cannot be written, or nothing can be said (two indexes of an unknown version, whose tables are unread).
int RunDiff(const InspectRequest& request, Environment env);

}  // namespace zentrel::inspect
