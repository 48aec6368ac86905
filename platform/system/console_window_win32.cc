#include <windows.h>

#include <cstdio>
#include <string_view>

#include "platform/system/console_handle.h"
#include "platform/system/console_window.h"
#include "platform/system/process.h"

namespace zentrel {
namespace {

static_assert(virtual_key::Shift == VK_SHIFT && virtual_key::Control == VK_CONTROL && virtual_key::Alt == VK_MENU &&
              virtual_key::CapsLock == VK_CAPITAL && virtual_key::LeftWindows == VK_LWIN &&
              virtual_key::RightWindows == VK_RWIN && virtual_key::Apps == VK_APPS &&
              virtual_key::NumLock == VK_NUMLOCK && virtual_key::ScrollLock == VK_SCROLL &&
              virtual_key::LeftShift == VK_LSHIFT && virtual_key::RightShift == VK_RSHIFT &&
              virtual_key::LeftControl == VK_LCONTROL && virtual_key::RightControl == VK_RCONTROL &&
              virtual_key::LeftAlt == VK_LMENU && virtual_key::RightAlt == VK_RMENU);

// Only whether the count is 1 matters, so a list of two is enough: a larger count is still reported.
unsigned AttachedProcesses() {
  DWORD processes[2];
  return static_cast<unsigned>(::GetConsoleProcessList(processes, 2));
}

ConsoleState ThisProcessesConsole() {
  return {AttachedProcesses(), ::GetConsoleWindow() != nullptr, IsConsoleHandle(::GetStdHandle(STD_OUTPUT_HANDLE)),
          IsConsoleHandle(::GetStdHandle(STD_INPUT_HANDLE))};
}

// Waits for a key that closes the window (KeyClosesConsoleWindow); mouse, focus and window events do not
// count. Without line input and echo the key shows nothing and needs no Enter.
void WaitForKey(HANDLE input) {
  DWORD mode = 0;
  ::GetConsoleMode(input, &mode);
  ::SetConsoleMode(input, mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &read)) break;
    if (read == 1 && record.EventType == KEY_EVENT &&
        KeyClosesConsoleWindow({record.Event.KeyEvent.bKeyDown != 0, record.Event.KeyEvent.wVirtualKeyCode})) {
      break;
    }
  }
  ::SetConsoleMode(input, mode);
}

}  // namespace

bool ConsoleIsThisProcessesOwn() { return IsConsoleOpenedForThisRun(ThisProcessesConsole()); }

void HoldConsoleWindowIfOwnedByThisProcess() {
  if (!ShouldHoldConsoleWindow(ThisProcessesConsole())) return;
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  // The run's messages reach a console at once; anything the runtime still holds goes first.
  std::fflush(StandardOutputStream());
  // Keys pressed while the program worked were meant for something else, or were impatience: only one
  // pressed once the prompt is there closes the window.
  ::FlushConsoleInputBuffer(input);
  constexpr std::wstring_view Prompt = L"Press any key to close this window.";
  DWORD written = 0;
  ::WriteConsoleW(output, Prompt.data(), static_cast<DWORD>(Prompt.size()), &written, nullptr);
  WaitForKey(input);
  ::WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
}

}  // namespace zentrel
