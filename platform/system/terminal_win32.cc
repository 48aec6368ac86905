/*
 * Each stream check asks Windows for the current standard handle and leaves the verdict to
 * IsConsoleHandle; nothing is cached.
 */
#include <windows.h>

#include "platform/system/console_handle.h"
#include "platform/system/terminal.h"

namespace zentrel {

// GetStdHandle lends the process's own handle, so it must not be closed here.
bool StandardErrorIsTerminal() { return IsConsoleHandle(::GetStdHandle(STD_ERROR_HANDLE)); }

bool StandardOutputIsTerminal() { return IsConsoleHandle(::GetStdHandle(STD_OUTPUT_HANDLE)); }

bool StandardInputIsTerminal() { return IsConsoleHandle(::GetStdHandle(STD_INPUT_HANDLE)); }

bool TextTakesUnicode() { return true; }

}  // namespace zentrel
