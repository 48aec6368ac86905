// Help and version for a person who asks, and a cache whose name happens to be such a question.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/cache_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"
#include "zentrel/version.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::Printed;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::RunTool;
using testing::TempDir;
using testing::Tool;
using testing::WriteBytes;

TEST(Help, QuestionsAreAnsweredWithStatusZero) {
  const ProgramResult version = RunTool({"--version"});
  EXPECT_EQ(version.output, Printed("zentrel-hdr " ZENTREL_VERSION "\n"));
  EXPECT_EQ(version.exitStatus, 0);

  std::vector<fs::path> helpRequests = {"--help", "-h"};
#ifdef _WIN32
  helpRequests.push_back("/?");
#endif
  for (const fs::path& request : helpRequests) {
    SCOPED_TRACE(request.string());
    const ProgramResult help = RunTool({request});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char* told : {"Usage: zentrel-hdr CACHE [OUTPUT]", "\"zentrel.cache.hdr\"", "the program's own folder",
                             "When two files are dropped", "(\"Can not open\" it)", "Installed system-wide"}) {
      EXPECT_NE(help.output.find(told), std::string::npos) << told;
    }
    EXPECT_TRUE(help.output.ends_with(Printed(" show the version\n"))) << help.output;
  }
}

// A file of that name is a cache like any other: it is extracted, not explained.
TEST(Help, FileNamedLikeAQuestionIsExtracted) {
  TempDir dir;
  for (const char* name : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(name);
    WriteBytes(dir / name, testing::SampleCache().Bytes());
    const ProgramResult result = testing::RunProgram(
        {.executable = Tool(), .arguments = {Tool(), name, "out.hdr"}, .workingDirectory = dir.path()});
    EXPECT_EQ(result.output, Printed("done\n"));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ReadBytes(dir / "out.hdr"), testing::SavedSampleCache().Bytes());
    fs::remove(dir / "out.hdr");
  }
}

#ifndef _WIN32
// "/?" asks for help only where "/" is not the root of every path.
TEST(Help, SlashQuestionMarkIsAPathOnPosix) { EXPECT_EQ(RunTool({"/?"}).output, "Can not open /?\n"); }
#endif

}  // namespace
}  // namespace zentrel
