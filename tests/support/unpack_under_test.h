#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/tool_under_test.h"

namespace zentrel::testing {

inline const std::filesystem::path& Unpack() {
  static const std::filesystem::path unpack = BuiltFile(ZENTREL_UNPACK_EXE);
  return unpack;
}

// Runs the built zentrel-unpack by its full path with these arguments after argument 0.
inline ProgramResult RunUnpack(std::vector<std::filesystem::path> arguments,
                               const std::filesystem::path& workingDirectory = {}) {
  arguments.insert(arguments.begin(), Unpack());
  return RunProgram({.executable = Unpack(), .arguments = arguments, .workingDirectory = workingDirectory});
}

// An entry named `name` (terminated as stored) whose data is `byteLength` bytes from block `firstBlock`.
inline BuilderEntry Entry(std::u16string_view name, std::uint32_t firstBlock, std::uint32_t byteLength) {
  BuilderEntry entry;
  entry.name = StoredName(name);
  entry.firstBlock = firstBlock;
  entry.byteLength = byteLength;
  return entry;
}

}  // namespace zentrel::testing
