#include <windows.h>

#include "platform/terminal.h"

namespace zentrel {

bool StandardErrorIsTerminal() {
  HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace zentrel
