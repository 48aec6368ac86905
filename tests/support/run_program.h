#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zentrel::testing {

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  std::string output;   // standard output, byte for byte
  std::string errors;   // standard error
  // The program's peak resident memory, where the system tells (POSIX): at least what this process had
  // resident when it started the program, whose pages the child shares until it runs the program.
  long peakKiB = -1;
};

struct ProgramLaunch {
  std::filesystem::path executable;              // the file to run; looked up in `searchPath` when a bare name
  std::vector<std::filesystem::path> arguments;  // argument 0 first, each as the program is to receive it
  std::filesystem::path workingDirectory;        // empty: the test's own
  std::filesystem::path searchPath;              // where a bare name is found (PATH); empty: as usual
  // Standard output is a pipe whose reader is gone before the program starts, as after `| head` ended:
  // every write to it fails.
  bool outputReaderGone = false;
  // Windows only: started the way a service or a desktop program starts a console tool to run unseen
  // (CREATE_NO_WINDOW, none of the test's standard handles), with a console of its own that shows no
  // window. Nothing is collected of its output, and a program still running after half a minute, which nobody
  // could ever end, is ended and reported as not having exited.
  bool withoutWindow = false;
  // Windows only: started with DETACHED_PROCESS and no standard handles at all, as a program that runs
  // unseen may start another: no console, and no stream to write to. Nothing is collected of its output,
  // and it is given half a minute as above.
  bool detached = false;
  // Standard output is this existing file, opened as a shell opens it for `>> FILE` (written at its end)
  // or, with `outputAtStart`, for `1<> FILE` (written over from its start, never cut). Nothing is
  // collected of it then.
  std::filesystem::path outputFile;
  bool outputAtStart = false;
  // Standard input is this file, opened for reading as a shell opens it for `< FILE`; with `inputPiped`
  // (POSIX only) its bytes come through a pipe instead, as from `cat FILE |`. Otherwise the test's own.
  std::filesystem::path inputFile;
  bool inputPiped = false;
  // POSIX only: the program's LC_ALL, whatever the test's own locale, so that what it writes beyond names
  // (the arrows of --plan and --diff) does not change with the machine the tests run on.
  std::string locale = "C.UTF-8";
};

// Runs a program to its end and collects its standard output and standard error.
ProgramResult RunProgram(const ProgramLaunch& launch);

}  // namespace zentrel::testing
