#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/run_program.h"

namespace zentrel::testing {
namespace {

// Argument 0 is taken literally up to its closing quote; it only needs quotes around spaces and tabs.
void AppendProgramToken(std::wstring& line, const std::wstring& token) {
  const bool quoted = token.empty() || token.find_first_of(L" \t") != std::wstring::npos;
  if (quoted) line += L'"';
  line += token;
  if (quoted) line += L'"';
}

// Writes an argument so that the runtime's standard splitting gives it back unchanged: backslashes are
// literal except in a run that ends at a double quote, where each one is doubled and the quote escaped.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t unit : argument) {
    if (unit == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(unit == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += unit;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

std::wstring CommandLine(const std::vector<std::filesystem::path>& arguments) {
  std::wstring line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0) {
      AppendProgramToken(line, arguments[i].native());
    } else {
      AppendArgument(line, arguments[i].native());
    }
  }
  return line;
}

// The file a launch runs. A bare name is looked up in the search path the way a console would, ".exe"
// added; CreateProcessW itself would search the test's own PATH.
std::wstring ApplicationOf(const ProgramLaunch& launch) {
  if (launch.searchPath.empty() || launch.executable.has_parent_path()) return launch.executable.native();
  std::wstring found(32768, L'\0');
  const DWORD length = ::SearchPathW(launch.searchPath.c_str(), launch.executable.c_str(), L".exe",
                                     static_cast<DWORD>(found.size()), found.data(), nullptr);
  found.resize(length < found.size() ? length : 0);
  return found;
}

// A pipe whose write end the child inherits as one of its standard handles.
struct ChildPipe {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;

  ChildPipe() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
      readEnd = writeEnd = nullptr;
      return;
    }
    // Only the child's end is inherited, so the pipe reports its end once the child has exited.
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  }
  ~ChildPipe() {
    CloseWriteEnd();
    if (readEnd) ::CloseHandle(readEnd);
  }
  ChildPipe(const ChildPipe&) = delete;
  ChildPipe& operator=(const ChildPipe&) = delete;

  bool ok() const { return readEnd != nullptr; }

  // Once the child holds its copy, ours must go, or reading would never see the end.
  void CloseWriteEnd() {
    if (writeEnd) ::CloseHandle(writeEnd);
    writeEnd = nullptr;
  }

  void ReadAll(std::string& collected) const {
    char chunk[4096];
    for (DWORD got = 0; ::ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0;)
      collected.append(chunk, got);
  }
};

// The exit status of a program that ends within `wait` milliseconds; -1 for one that does not, or that an
// exception ended (it then reports its status code, an NTSTATUS error value).
int ExitStatusWithin(HANDLE process, DWORD wait) {
  DWORD exitCode = 0;
  if (::WaitForSingleObject(process, wait) != WAIT_OBJECT_0 || !::GetExitCodeProcess(process, &exitCode)) return -1;
  return exitCode >= 0xC0000000 ? -1 : static_cast<int>(exitCode);
}

// Started unseen, with a console that shows no window (CREATE_NO_WINDOW) or with none (DETACHED_PROCESS),
// and none of the test's standard handles. Gives the program half a minute: a program that waits for a key
// on a console nobody sees would wait for ever.
ProgramResult RunUnseen(const std::wstring& application, const ProgramLaunch& launch, DWORD creation) {
  ProgramResult result;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring commandLine = CommandLine(launch.arguments);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, creation, nullptr,
                        launch.workingDirectory.empty() ? nullptr : launch.workingDirectory.c_str(), &startup,
                        &process)) {
    return result;
  }
  result.exitStatus = ExitStatusWithin(process.hProcess, 30'000);
  if (::WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return result;
}

// Why a run has no result of the program's own: Wine lost it before it ran, or it could not be started.
struct LostRun {
  const char* what = nullptr;  // null: the program ran and its result stands
  DWORD code = 0;              // Wine's exit code for the lost process, or the error that kept it from starting
};

// Runs the program with pipes for its standard output and standard error. `lost` is set when the run
// ended as Wine ends a process that it lost before the program ran (without an exit status of its own and
// not a byte on either stream), or when the pipes or the process could not be made at all, which Wine
// under heavy load also does now and then.
ProgramResult RunPiped(const std::wstring& application, const ProgramLaunch& launch, LostRun& lost) {
  ProgramResult result;
  lost = {};
  ChildPipe output;
  ChildPipe errors;
  if (!output.ok() || !errors.ok()) {
    lost = {"its pipes could not be made", ::GetLastError()};
    return result;
  }

  if (launch.outputReaderGone || !launch.outputFile.empty()) {
    ::CloseHandle(output.readEnd);
    output.readEnd = nullptr;
  }
  HANDLE outputFile = nullptr;
  if (!launch.outputFile.empty()) {
    // As cmd opens it for `>> FILE`: for writing, at its end; for `1<> FILE`, which cmd lacks, at its start.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    outputFile =
        ::CreateFileW(launch.outputFile.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (outputFile == INVALID_HANDLE_VALUE) return result;
    if (!launch.outputAtStart) ::SetFilePointer(outputFile, 0, nullptr, FILE_END);
  }
  HANDLE inputFile = nullptr;
  if (!launch.inputFile.empty()) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    inputFile = ::CreateFileW(launch.inputFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (inputFile == INVALID_HANDLE_VALUE) return result;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inputFile ? inputFile : ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outputFile ? outputFile : output.writeEnd;
  startup.hStdError = errors.writeEnd;
  std::wstring commandLine = CommandLine(launch.arguments);
  PROCESS_INFORMATION process{};
  const bool started = ::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        launch.workingDirectory.empty() ? nullptr : launch.workingDirectory.c_str(),
                                        &startup, &process) != 0;
  output.CloseWriteEnd();
  errors.CloseWriteEnd();
  if (outputFile) ::CloseHandle(outputFile);
  if (inputFile) ::CloseHandle(inputFile);
  if (!started) {
    lost = {"it could not be started", ::GetLastError()};
    return result;
  }

  // Standard error is drained on a thread of its own while standard output is read here, so a program
  // that fills one pipe while the other waits cannot stall.
  std::thread errorReader([&errors, &result] { errors.ReadAll(result.errors); });
  if (output.readEnd) output.ReadAll(result.output);
  errorReader.join();
  result.exitStatus = ExitStatusWithin(process.hProcess, INFINITE);
  // Whatever Wine reports for such a process (an exception's status, or an end it cannot tell), the
  // programs themselves never end without a status and without a word on either stream.
  if (result.exitStatus == -1 && result.output.empty() && result.errors.empty()) {
    lost.what = "it ended before it ran, with no output at all";
    ::GetExitCodeProcess(process.hProcess, &lost.code);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return result;
}

}  // namespace

ProgramResult RunProgram(const ProgramLaunch& launch) {
  const std::wstring application = ApplicationOf(launch);
  if (application.empty()) return {};
  if (launch.withoutWindow) return RunUnseen(application, launch, CREATE_NO_WINDOW);
  if (launch.detached) return RunUnseen(application, launch, DETACHED_PROCESS);
  // Under parallel load Wine now and then loses a process before the program runs, as it loses test
  // programs (tests/support/rerun_if_lost_under_wine.sh). None of the programs ends by an exception, and
  // every run that fails says why on one of its streams, so such an end is started again, and noted.
  // Two more starts, a moment apart: a loss is rare, and two in a row under the same load do happen. A
  // run that is lost every time says so on its standard error, so the test that fails shows why.
  LostRun lost;
  ProgramResult result = RunPiped(application, launch, lost);
  for (int rerun = 0; lost.what && rerun < 2; ++rerun) {
    std::fprintf(stderr, "Wine lost %ls: %s (code 0x%08lX); running it once more\n", application.c_str(), lost.what,
                 static_cast<unsigned long>(lost.code));
    ::Sleep(200);
    result = RunPiped(application, launch, lost);
  }
  if (lost.what) {
    char note[160];
    std::snprintf(note, sizeof note, "lost three times under Wine: %s (code 0x%08lX)\n", lost.what,
                  static_cast<unsigned long>(lost.code));
    result.errors += note;
  }
  return result;
}

}  // namespace zentrel::testing
