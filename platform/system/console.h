#pragma once

#include <string>
#include <string_view>

#include "platform/native_path.h"

namespace zentrel {

// Internal to platform/: the programs reach these through their environment's Console (environment.h),
// which tests replace.

// One message to standard output. Each "%ws" in `format` stands for `path`, rendered faithfully whatever
// its characters. Standard output is written at once on a console or terminal; redirected, it is collected
// and written in large pieces, the last at FlushOutput or at the end of the run. A write that a signal
// interrupts or cuts short is continued.
void PrintMessage(std::string_view format);
void PrintMessage(std::string_view format, const NativePath& path);

// Free text in UTF-8, for output that people read or programs parse: a console shows its characters,
// anywhere else the bytes go out as given, line ends as for PrintMessage. Standard output buffers as
// above; standard error does not buffer.
void PrintText(std::string_view utf8);
void PrintErrorText(std::string_view utf8);

// As Console says of them (environment.h).
bool FlushOutput();
void KeepLineFeedsAsGiven();

}  // namespace zentrel
