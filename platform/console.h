#pragma once

#include <string>
#include <string_view>

#include "platform/native_path.h"

namespace zentrel {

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

// Writes out what standard output still buffers. False when anything printed to it was lost (a full disk,
// a closed pipe), so that a run whose output is its result does not end as if it had succeeded.
bool FlushOutput();

// From here on, standard output takes line feeds as they are given, for output that ends its lines
// itself: a CSV table ends its records in CR LF, and a field of it can hold a line feed of its own, which
// must not become CR LF. Windows otherwise writes each line feed as CR LF; POSIX always takes them as given.
void KeepLineFeedsAsGiven();

// A path as valid UTF-8, for PrintText, with every character of it visible: on POSIX the path's bytes
// where they form UTF-8 and \xHH for each byte that does not; on Windows its UTF-16 units as UTF-8 and
// \uHHHH for a surrogate that stands alone.
std::string PathText(const NativePath& path);

}  // namespace zentrel
