#pragma once

#include <filesystem>
#include <vector>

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

}  // namespace zentrel::testing
