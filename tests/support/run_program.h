#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zentrel::testing {

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  std::string output;   // standard output, byte for byte
  std::string errors;   // standard error
};

struct ProgramLaunch {
  std::filesystem::path executable;              // the file to run; looked up in `searchPath` when a bare name
  std::vector<std::filesystem::path> arguments;  // argument 0 first, each as the program is to receive it
  std::filesystem::path workingDirectory;        // empty: the test's own
  std::filesystem::path searchPath;              // where a bare name is found (PATH); empty: as usual
  // Windows only: started the way a service or a desktop program starts a console tool to run unseen
  // (CREATE_NO_WINDOW, none of the test's standard handles), with a console of its own that shows no
  // window. Nothing is collected of its output, and a program still running after half a minute, which nobody
  // could ever end, is ended and reported as not having exited.
  bool withoutWindow = false;
};

// Runs a program to its end and collects its standard output and standard error.
ProgramResult RunProgram(const ProgramLaunch& launch);

}  // namespace zentrel::testing
