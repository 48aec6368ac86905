#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run_program.h"

namespace zentrel::testing {

// A file the build names for the tests. A cross build writes the build host's spelling (/work/...), which
// Windows resolves against the current drive: it is made absolute while the tests still run in the build
// directory, with the system's own separators.
inline std::filesystem::path BuiltFile(const char* path) { return std::filesystem::absolute(path).make_preferred(); }

inline const std::filesystem::path& Tool() {
  static const std::filesystem::path tool = BuiltFile(ZENTREL_HDR_EXE);
  return tool;
}

// Runs the built tool by its full path with these arguments after argument 0.
inline ProgramResult RunTool(std::vector<std::filesystem::path> arguments) {
  arguments.insert(arguments.begin(), Tool());
  return RunProgram({.executable = Tool(), .arguments = arguments});
}

// The bytes the tool prints for `text`: on Windows standard output is in text mode, every line feed
// leaving as carriage return and line feed.
inline std::string Printed(std::string_view text) {
#ifdef _WIN32
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return std::string(text);
#endif
}

// A path as the tool prints it: its bytes on POSIX, its UTF-16 units as UTF-8 on Windows.
inline std::string Shown(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
#else
  return path.native();
#endif
}

}  // namespace zentrel::testing
