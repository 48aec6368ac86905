// Presses Ctrl-C on a program while it writes a file, for the Windows build under Wine:
//
//   console-interrupt HELD FOLDER PATTERN PROGRAM [ARGUMENT...]
//
// Starts PROGRAM on this console, waits until the file HELD appears (the program is held in the middle of
// its file then: support/pause_at_write_preload.cc, which Wine's own writes go through), sends the console's
// Ctrl-C event to every process on it (this one ignores it), and waits for the program to end. Prints how
// it ended, and succeeds only when no file matching PATTERN (FindFirstFile's wildcards; "**" for any file
// in FOLDER or below it) is left in FOLDER: the file the program had not finished is removed. Needs a
// console: on_console.sh gives one under Wine.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Quoted(const std::wstring& word) {
  std::wstring quoted = L"\"";
  for (const wchar_t unit : word) {
    if (unit == L'"') quoted += L'\\';
    quoted += unit;
  }
  return quoted + L"\"";
}

// Whether a file (not a folder) in `folder` matches `pattern`; "**" matches any file in it or below it.
bool AnyMatch(const std::wstring& folder, const std::wstring& pattern) {
  const bool below = pattern == L"**";
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((folder + L"\\" + (below ? L"*" : pattern)).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      any = true;
    } else if (below) {
      any = AnyMatch(folder + L"\\" + name, pattern);
    }
  } while (!any && ::FindNextFileW(search, &found));
  ::FindClose(search);
  return any;
}

}  // namespace

int wmain(int count, wchar_t** arguments) {
  if (count < 5) {
    std::fprintf(stderr, "usage: console-interrupt HELD FOLDER PATTERN PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const std::wstring held = arguments[1], folder = arguments[2], pattern = arguments[3];
  std::wstring line;
  for (int i = 4; i < count; ++i) line += (i > 4 ? L" " : L"") + Quoted(arguments[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("the program did not start: error %lu\n", ::GetLastError());
    return 1;
  }
  // The event goes to every process on the console, this one too, which ignores it from now on (not
  // before the program started: a process started ignoring Ctrl-C would ignore it as well).
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  bool isHeld = false;
  for (int ms = 0; ms < 120000 && !isHeld; ++ms) {
    isHeld = ::GetFileAttributesW(held.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!isHeld && ::WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
  }
  if (!isHeld) {
    std::printf("the program ended before it was held in its file\n");
    return 1;
  }
  if (!AnyMatch(folder, pattern)) {
    std::printf("the program is held, but not in a file that matches\n");
    return 1;
  }
  if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    std::printf("no console event could be sent: error %lu\n", ::GetLastError());
    return 1;
  }
  if (::WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    std::printf("the program went on after Ctrl-C\n");
    ::TerminateProcess(process.hProcess, 1);
    return 1;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  std::printf("ended with exit code 0x%lX after Ctrl-C\n", code);
  if (AnyMatch(folder, pattern)) {
    std::printf("the file the program was writing is left\n");
    return 1;
  }
  std::printf("interrupted, and nothing unfinished is left\n");
  return 0;
}
