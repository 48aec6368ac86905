// How the tool meets Windows: line ends, files that others hold open, the command line, UTF-16 names.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "tests/support/cache_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::CacheBuilder;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::RunTool;
using testing::SampleCache;
using testing::Shown;
using testing::TempDir;
using testing::Tool;
using testing::WriteBytes;

// Spelled out rather than through Printed(): this checks the rule that the helper encodes for the others.
TEST(CliOnWindows, LinesEndWithCarriageReturnAndLineFeed) {
  TempDir dir;
  CacheBuilder unusable = SampleCache();
  unusable.blockSize = 0;
  WriteBytes(dir / "unusable.zcache", unusable.Bytes());
  EXPECT_EQ(RunTool({}).output, "Usage: Drop zentrel cache file to this program\r\n");
  EXPECT_EQ(RunTool({dir / "unusable.zcache", dir / "out.hdr"}).output, "Can not save file\r\ndone\r\n");
}

// Another process holds the cache open. The tool asks only to read, and lets others read and write, so it
// opens the file unless the holder refused to share reading, or holds it for writing without sharing that.
TEST(CliOnWindows, CacheHeldOpenElsewhere) {
  struct Case {
    const char* holder;
    DWORD access;
    DWORD sharing;
    bool opens;
  };
  for (const Case& c : {Case{"reader sharing nothing", GENERIC_READ, 0, false},
                        Case{"writer sharing only writing", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, false},
                        Case{"writer sharing only reading", GENERIC_WRITE, FILE_SHARE_READ, true},
                        Case{"reader and writer sharing both", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, true}}) {
    SCOPED_TRACE(c.holder);
    TempDir dir;
    const fs::path cache = dir / "cache.zcache";
    WriteBytes(cache, SampleCache().Bytes());
    HANDLE held = ::CreateFileW(cache.c_str(), c.access, c.sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ProgramResult result = RunTool({cache, dir / "out.hdr"});
    ::CloseHandle(held);
    if (c.opens) {
      EXPECT_EQ(result.output, "done\r\n");
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(ReadBytes(dir / "out.hdr"), testing::SavedSampleCache().Bytes());
    } else {
      EXPECT_EQ(result.output, "Can not open " + Shown(cache) + "\r\n");
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_FALSE(fs::exists(dir / "out.hdr"));
    }
  }
}

// A device is no file the system can identify, so nothing can show that it is not the cache: such an
// output is refused, whatever the device would have done with the index. (Wine reaches the host's
// /dev/full through drive Z:; a bare Windows has no such device.)
TEST(CliOnWindows, OutputWithoutAnIdentityIsRefused) {
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
    GTEST_SKIP() << "needs Wine's view of /dev/full";
  }
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  const ProgramResult full = RunTool({dir / "cache.zcache", L"Z:\\dev\\full"});
  EXPECT_EQ(full.output, "Can not open Z:\\dev\\full\r\n");
  EXPECT_EQ(full.exitStatus, 1);
}

// The output is opened as it is and truncated afterwards, so an earlier file that is hidden or marked as a
// system file is replaced like any other (a create that replaces would refuse it).
TEST(CliOnWindows, HiddenOrSystemOutputIsReplaced) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  for (const DWORD attributes : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
    const fs::path output = dir / "out.hdr";
    WriteBytes(output, std::vector<std::uint8_t>(3000, 0x55));
    ASSERT_TRUE(::SetFileAttributesW(output.c_str(), attributes));
    const ProgramResult result = RunTool({dir / "cache.zcache", output});
    EXPECT_EQ(result.output, "done\r\n");
    EXPECT_EQ(ReadBytes(output), testing::SavedSampleCache().Bytes());
    ::SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove(output);
  }
}

// The runtime splits the command line by the standard rules and expands no wildcards.
TEST(CliOnWindows, ArgumentsAreSplitButNotExpanded) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  WriteBytes(dir / "two words.zcache", SampleCache().Bytes());

  EXPECT_EQ(RunTool({dir / "*.zcache", dir / "out.hdr"}).output, "Can not open " + Shown(dir / "*.zcache") + "\r\n");
  EXPECT_EQ(RunTool({dir / "cach?.zcache", dir / "out.hdr"}).output,
            "Can not open " + Shown(dir / "cach?.zcache") + "\r\n");
  EXPECT_FALSE(fs::exists(dir / "out.hdr"));

  EXPECT_EQ(RunTool({dir / "two words.zcache", dir / "out put.hdr"}).output, "done\r\n");
  EXPECT_EQ(ReadBytes(dir / "out put.hdr"), testing::SavedSampleCache().Bytes());
}

// Windows does not require names to pair their surrogates. A unit that stands alone is still printed, as
// the three bytes that encode it like a code point of its own, so that the bytes map back to the name.
TEST(CliOnWindows, UnpairedSurrogatesArePrintedToo) {
  TempDir dir;
  struct Case {
    std::wstring name;
    std::string printed;
  };
  for (const Case& c : {Case{L"lead \xD83D alone", "lead \xED\xA0\xBD alone"},
                        Case{L"trail \xDE00 alone", "trail \xED\xB8\x80 alone"},
                        Case{L"swapped \xDE00\xD83D", "swapped \xED\xB8\x80\xED\xA0\xBD"},
                        Case{L"ends \xD83D", "ends \xED\xA0\xBD"}}) {
    const ProgramResult result =
        testing::RunProgram({.executable = Tool(), .arguments = {Tool(), c.name}, .workingDirectory = dir.path()});
    EXPECT_EQ(result.output, "Can not open " + c.printed + "\r\n");
  }
}

}  // namespace
}  // namespace zentrel
