#include "hdr/output_path.h"

#include <gtest/gtest.h>

namespace zentrel::hdr {
namespace {

struct OutputPathCase {
  const char* name;
  friend void PrintTo(const OutputPathCase& c, std::ostream* os) { *os << c.name; }
  NativeString argument0;
  std::optional<NativeString> runningExecutable;
  std::optional<NativeString> expected;  // nothing: no directory can be told
};

class OutputPathTest : public ::testing::TestWithParam<OutputPathCase> {};

TEST_P(OutputPathTest, LandsBesideTheTool) {
  const auto& c = GetParam();
  std::optional<NativePath> executable;
  if (c.runningExecutable) executable = NativePath(*c.runningExecutable);
  const std::optional<NativePath> path = DefaultOutputPath(NativePath(c.argument0), executable);
  ASSERT_EQ(path.has_value(), c.expected.has_value());
  if (path) {
    EXPECT_EQ(path->native(), *c.expected);
  }
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(
    OutputPath, OutputPathTest,
    ::testing::Values(OutputPathCase{"CutAfterTheLastBackslash", L"C:\\Tools\\x.exe", L"D:\\elsewhere\\x.exe",
                                     L"C:\\Tools\\zentrel.cache.hdr"},
                      OutputPathCase{"ForwardSlashDoesNotCount", L"C:\\Tools/bin/x.exe", std::nullopt,
                                     L"C:\\zentrel.cache.hdr"},
                      OutputPathCase{"BareNameUsesTheRunningExecutable", L"x", L"C:\\Program Files\\x.exe",
                                     L"C:\\Program Files\\zentrel.cache.hdr"},
                      OutputPathCase{"BareNameWithoutExecutableHasNoPlace", L"x", std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });
#else
INSTANTIATE_TEST_SUITE_P(
    OutputPath, OutputPathTest,
    ::testing::Values(OutputPathCase{"CutAfterTheLastSlash", "/opt/tools/zentrel-hdr", "/usr/bin/zentrel-hdr",
                                     "/opt/tools/zentrel.cache.hdr"},
                      OutputPathCase{"RelativeProgramToken", "./zentrel-hdr", std::nullopt, "./zentrel.cache.hdr"},
                      OutputPathCase{"BackslashIsAnOrdinaryCharacter", "dir\\zentrel-hdr", "/usr/bin/zentrel-hdr",
                                     "/usr/bin/zentrel.cache.hdr"},
                      OutputPathCase{"BareNameUsesTheRunningExecutable", "zentrel-hdr", "/usr/local/bin/zentrel-hdr",
                                     "/usr/local/bin/zentrel.cache.hdr"},
                      OutputPathCase{"BareNameWithoutExecutableHasNoPlace", "zentrel-hdr", std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });
#endif

}  // namespace
}  // namespace zentrel::hdr
