#pragma once

namespace zentrel {

// What the process knows about its console when its run is over.
struct ConsoleState {
  // Processes attached to the console, this one included; 0 when there is no console or the count is
  // unknown.
  unsigned attachedProcesses = 0;
  // Whether standard output and standard input are that console rather than a file, pipe or device.
  bool outputIsConsole = false;
  bool inputIsConsole = false;
};

// A console that only this process is attached to was opened for it (a file dropped on the program, a
// double click): it closes the moment the process ends, taking the last message with it. Any other
// process on it (cmd, PowerShell, a terminal, a script) keeps it open, and a redirected standard output
// or input means nobody is reading there or a key will never come.
bool ShouldHoldConsoleWindow(const ConsoleState& state);

// Whether this process is the only one attached to its console, which was therefore opened for it (a file
// dropped on the program, a double click) rather than lent by a shell. Never on systems whose terminals
// belong to the shell or emulator that started the program.
bool ConsoleIsThisProcessesOwn();

// At the end of a run: when ShouldHoldConsoleWindow holds for this process's console, shows
// "Press any key to close this window." and waits for a key. Does nothing elsewhere, and nothing on
// systems whose terminals outlive the programs they run.
void HoldConsoleWindowIfOwnedByThisProcess();

}  // namespace zentrel
