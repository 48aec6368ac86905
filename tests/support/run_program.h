#pragma once

#include <string>
#include <vector>

namespace zentrel::testing {

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  std::string output;   // standard output
  std::string errors;   // standard error
};

struct ProgramLaunch {
  std::string executable;               // the file to run; found on `searchPath` when it has no slash
  std::vector<std::string> arguments;   // argument 0 first
  std::string workingDirectory;         // empty: the test's own
  std::string searchPath;               // PATH for the program; empty: inherited
};

// Runs a program to its end and collects its standard output and standard error.
ProgramResult RunProgram(const ProgramLaunch& launch);

}  // namespace zentrel::testing
