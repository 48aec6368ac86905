#pragma once

#include <cstdint>

namespace zentrel {

// What the process knows about its console when its run is over.
struct ConsoleState {
  // Processes attached to the console, this one included; 0 when there is no console or the count is
  // unknown.
  unsigned attachedProcesses = 0;
  // Whether the console shows a window. A program started without one (CREATE_NO_WINDOW, as a service, a
  // scheduled task or a desktop program starts a console tool to read its output) still gets a console of
  // its own, which nobody sees.
  bool hasWindow = false;
  // Whether standard output and standard input are that console rather than a file, pipe or device.
  bool outputIsConsole = false;
  bool inputIsConsole = false;
};

// A console window that only this process is attached to was opened for it: a file dropped on the program,
// a double click. Any other process on the console (cmd, PowerShell, a terminal, a script) means it was lent
// by a shell, and a console without a window was not opened for anybody to look at.
bool IsConsoleOpenedForThisRun(const ConsoleState& state);

// Such a window closes the moment the process ends, taking the last message with it, so the run waits for
// a key there. Only where both ends are on the window: a redirected standard output or input means nobody
// is reading there or a key will never come.
bool ShouldHoldConsoleWindow(const ConsoleState& state);

// A key event at the window that waits. Virtual-key codes are the system's (virtual_key below).
struct KeyEvent {
  bool pressed = false;  // a key going down, or repeating while held; false for its release
  std::uint16_t virtualKey = 0;
};

// The codes of the keys that, alone, only change what another key does (Windows's virtual-key codes,
// named here so that the rule is tested on every system).
namespace virtual_key {
inline constexpr std::uint16_t Shift = 0x10;
inline constexpr std::uint16_t Control = 0x11;
inline constexpr std::uint16_t Alt = 0x12;
inline constexpr std::uint16_t CapsLock = 0x14;
inline constexpr std::uint16_t LeftWindows = 0x5B;
inline constexpr std::uint16_t RightWindows = 0x5C;
inline constexpr std::uint16_t Apps = 0x5D;  // the menu key
inline constexpr std::uint16_t NumLock = 0x90;
inline constexpr std::uint16_t ScrollLock = 0x91;
// The left and right keys of each modifier, which some keyboards and remote sessions report in place of
// the shared code.
inline constexpr std::uint16_t LeftShift = 0xA0;
inline constexpr std::uint16_t RightShift = 0xA1;
inline constexpr std::uint16_t LeftControl = 0xA2;
inline constexpr std::uint16_t RightControl = 0xA3;
inline constexpr std::uint16_t LeftAlt = 0xA4;
inline constexpr std::uint16_t RightAlt = 0xA5;
}  // namespace virtual_key

// Whether the key closes the waiting window: a key pressed, but not a modifier (Shift, Ctrl, Alt, either
// one of each, a Windows key, the menu key) or a lock key (Caps Lock, Num Lock, Scroll Lock) alone, which
// someone presses on the way to something else (the Alt of Alt+Tab, leaving the window for another one,
// must not close it).
bool KeyClosesConsoleWindow(const KeyEvent& key);

// Whether this process has a console window that was opened for it alone (IsConsoleOpenedForThisRun): a
// file dropped on the program, a double click, rather than a command line in a shell's console. Never on
// systems whose terminals belong to the shell or emulator that started the program.
bool ConsoleIsThisProcessesOwn();

// At the end of a run: when ShouldHoldConsoleWindow holds for this process's console, drops the keys typed
// while the program ran, shows "Press any key to close this window." and waits for a key that
// KeyClosesConsoleWindow takes. Does nothing elsewhere, and nothing on systems whose terminals outlive the
// programs they run.
void HoldConsoleWindowIfOwnedByThisProcess();

}  // namespace zentrel
