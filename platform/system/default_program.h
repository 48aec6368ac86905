#pragma once

#include <string>

#include "platform/native_path.h"

namespace zentrel {

// Opens the file with the program that the desktop opens its kind of file with (for a page, the default
// browser), and returns once that program is started, without waiting for it. False, with the system's
// reason in `problem`, when nothing could be started. On Windows through the shell (ShellExecuteW). A
// POSIX program starts nothing: its terminal belongs to the shell that started it, which a person uses to
// open what they want (Desktop::WindowIsThisProcessesOwn never holds there, and only then is this asked for).
bool OpenWithDefaultProgram(const NativePath& path, std::string& problem);

}  // namespace zentrel
