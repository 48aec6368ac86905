#include "platform/system/console_window.h"

namespace zentrel {

bool ConsoleIsThisProcessesOwn() { return false; }

// A terminal belongs to the shell or emulator that started the program and stays after it.
void HoldConsoleWindowIfOwnedByThisProcess() {}

}  // namespace zentrel
