#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/system_file.h"
#include "tests/support/run_program.h"
#include "tests/support/tool_under_test.h"

namespace zentrel::testing {

inline const std::filesystem::path& Inspect() {
  static const std::filesystem::path inspect = BuiltFile(ZENTREL_INSPECT_EXE);
  return inspect;
}

inline const std::filesystem::path& Sample() {
  static const std::filesystem::path sample = BuiltFile(ZENTREL_SAMPLE_CACHE);
  return sample;
}

// Runs the built zentrel-inspect by its full path with these arguments after argument 0.
inline ProgramResult RunInspect(std::vector<std::filesystem::path> arguments,
                                const std::filesystem::path& workingDirectory = {}) {
  arguments.insert(arguments.begin(), Inspect());
  return RunProgram({.executable = Inspect(), .arguments = arguments, .workingDirectory = workingDirectory});
}

// What zentrel-inspect says of a file that does not open: that, and the system's reason, which this process
// meets as well when it tries the same path.
inline std::string CannotOpenTheFile(const std::filesystem::path& path) {
  std::string text = "cannot open the file";
  if (!SystemFile::OpenForReading(path)) {
    if (const std::string reason = LastSystemErrorText(); !reason.empty()) text += ": " + reason;
  }
  return text;
}

}  // namespace zentrel::testing
