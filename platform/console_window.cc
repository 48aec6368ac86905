/*
 * Decides from the passed state alone; an unknown count, 0, yields false.
 */
#include "platform/console_window.h"

namespace zentrel {

bool ShouldHoldConsoleWindow(const ConsoleState& state) {
  return state.attachedProcesses == 1 && state.outputIsConsole && state.inputIsConsole;
}

}  // namespace zentrel
