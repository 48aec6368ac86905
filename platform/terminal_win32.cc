/*
 * Answers whether standard error is a console by testing its handle.
 */
#include <windows.h>

#include "platform/console_handle.h"
#include "platform/terminal.h"

namespace zentrel {

bool StandardErrorIsTerminal() { return IsConsoleHandle(::GetStdHandle(STD_ERROR_HANDLE)); }

}  // namespace zentrel
