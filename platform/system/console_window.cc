/*
 * Pure decisions over a console snapshot and a key event, with no system call. The hold rule takes
 * the ownership rule and adds that both standard streams are on the console.
 */
#include "platform/system/console_window.h"

namespace zentrel {

// An unknown count, 0, fails the comparison with 1, so that console is not held open.
bool IsConsoleOpenedForThisRun(const ConsoleState& state) { return state.attachedProcesses == 1 && state.hasWindow; }

bool ShouldHoldConsoleWindow(const ConsoleState& state) {
  return IsConsoleOpenedForThisRun(state) && state.outputIsConsole && state.inputIsConsole;
}

bool KeyClosesConsoleWindow(const KeyEvent& key) {
  if (!key.pressed) return false;
  switch (key.virtualKey) {
    case virtual_key::Shift:
    case virtual_key::Control:
    case virtual_key::Alt:
    case virtual_key::CapsLock:
    case virtual_key::LeftWindows:
    case virtual_key::RightWindows:
    case virtual_key::Apps:
    case virtual_key::NumLock:
    case virtual_key::ScrollLock:
    case virtual_key::LeftShift:
    case virtual_key::RightShift:
    case virtual_key::LeftControl:
    case virtual_key::RightControl:
    case virtual_key::LeftAlt:
    case virtual_key::RightAlt:
      return false;
    default:
      return true;
  }
}

}  // namespace zentrel
