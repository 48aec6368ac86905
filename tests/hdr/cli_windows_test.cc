// How the tool meets Windows: line ends, files that others hold open, the command line, UTF-16 names.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"
#include "zentrel/version.h"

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
    HANDLE held =
        ::CreateFileW(cache.c_str(), c.access, c.sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

// A cache of one entry, readme.txt, with its 1,000 bytes of data.
CacheBuilder OneFileCache() {
  CacheBuilder cache;
  cache.blockSize = 512;
  cache.indexAreaBytes = 4096;
  cache.withEntryData = true;
  testing::BuilderEntry entry;
  entry.name = testing::StoredName(u"readme.txt");
  entry.firstBlock = 8;
  entry.byteLength = 1000;
  cache.entries = {entry};
  return cache;
}

// Started unseen (CREATE_NO_WINDOW, how a service, a scheduled task or .NET's Process.Start with
// CreateNoWindow starts a console tool), a program has a console of its own that shows no window. Nobody
// could press a key there, so no program waits for one, and zentrel-unpack takes the start for a command
// line, not for a drop: it extracts into the current directory, not beside the cache.
TEST(CliOnWindows, UnseenConsoleNeverWaitsAndIsNoDrop) {
  TempDir dir;
  fs::create_directory(dir / "caches");
  fs::create_directory(dir / "work");
  WriteBytes(dir / "caches" / "files.zcache", OneFileCache().Bytes());

  const fs::path unpack = testing::BuiltFile(ZENTREL_UNPACK_EXE);
  const fs::path inspect = testing::BuiltFile(ZENTREL_INSPECT_EXE);
  struct Case {
    std::vector<fs::path> arguments;
    int exitStatus;
  };
  for (const Case& c : {
           Case{{Tool()}, 1},  // the usage, which waits where a window shows it
           Case{{Tool(), dir / "caches" / "files.zcache", dir / "work" / "files.hdr"}, 0},
           Case{{inspect, dir / "caches" / "files.zcache"}, 0},
           Case{{unpack, dir / "caches" / "files.zcache"}, 0},
       }) {
    SCOPED_TRACE(c.arguments.back().string());
    const ProgramResult result = testing::RunProgram({.executable = c.arguments.front(),
                                                      .arguments = c.arguments,
                                                      .workingDirectory = dir / "work",
                                                      .withoutWindow = true});
    EXPECT_EQ(result.exitStatus, c.exitStatus);  // -1: still waiting after half a minute
  }
  EXPECT_TRUE(fs::exists(dir / "work" / "files.hdr"));
  EXPECT_TRUE(fs::exists(dir / "work" / "files" / "readme.txt"));
  EXPECT_FALSE(fs::exists(dir / "caches" / "files"));
}

// Started with DETACHED_PROCESS and no standard handles at all, a program has no console and no stream:
// the missing streams are opened on NUL, as POSIX opens closed ones on /dev/null, so that the status is
// that of the work (zentrel-inspect and zentrel-unpack exited 1, --diff 2, where their work was done). A
// run whose product is standard output, which would reach nobody, still fails.
TEST(CliOnWindows, DetachedStartGivesTheStatusOfTheWork) {
  TempDir dir;
  const fs::path file = dir / "files.zcache";
  WriteBytes(file, OneFileCache().Bytes());

  const fs::path unpack = testing::BuiltFile(ZENTREL_UNPACK_EXE);
  const fs::path inspect = testing::BuiltFile(ZENTREL_INSPECT_EXE);
  struct Case {
    std::vector<fs::path> arguments;
    int exitStatus;
  };
  for (const Case& c : {
           Case{{Tool(), file, dir / "files.hdr"}, 0},
           Case{{inspect, "--check", file}, 0},
           Case{{inspect, "--diff", file, file}, 0},
           Case{{inspect, "--html", dir / "files.html", file}, 0},
           Case{{unpack, "-d", dir / "files", file}, 0},
           Case{{unpack, "-p", file}, 1},
           Case{{inspect, "--html", "-", file}, 1},
           Case{{inspect, "--json", file}, 1},
       }) {
    std::string shown;
    for (const fs::path& argument : c.arguments) shown += argument.filename().string() + " ";
    SCOPED_TRACE(shown);
    const ProgramResult result =
        testing::RunProgram({.executable = c.arguments.front(), .arguments = c.arguments, .detached = true});
    EXPECT_EQ(result.exitStatus, c.exitStatus);  // -1: still running after half a minute
  }
  EXPECT_EQ(ReadBytes(dir / "files.hdr").size(), 512u);
  EXPECT_TRUE(fs::exists(dir / "files.html"));
  EXPECT_EQ(fs::file_size(dir / "files" / "readme.txt"), 1000u);
}

// A device named as the cache would wait for input that may never come (COM1, and aux.txt, which Windows
// takes for AUX), or give nothing (NUL): only a disk file or a pipe is read. Under Wine COM1 is the host's
// first serial port, where it has one.
TEST(CliOnWindows, DeviceAsTheCacheIsRefused) {
  TempDir dir;
  const fs::path inspect = testing::BuiltFile(ZENTREL_INSPECT_EXE);
  const fs::path unpack = testing::BuiltFile(ZENTREL_UNPACK_EXE);
  for (const fs::path device : {L"COM1", L"aux.txt", L"NUL"}) {
    SCOPED_TRACE(device.string());
    const ProgramResult extracted = testing::RunProgram(
        {.executable = Tool(), .arguments = {Tool(), device, dir / "out.hdr"}, .workingDirectory = dir.path()});
    EXPECT_EQ(extracted.output, "Can not open " + device.string() + "\r\n");
    EXPECT_EQ(extracted.exitStatus, 1);
    for (const fs::path& program : {inspect, unpack}) {
      const ProgramResult result =
          testing::RunProgram({.executable = program, .arguments = {program, device}, .workingDirectory = dir.path()});
      EXPECT_EQ(result.errors, program.stem().string() + ": " + device.string() + ": cannot open the file\r\n");
      EXPECT_EQ(result.exitStatus, 1);
    }
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Windows does not require names to pair their surrogates. A unit that stands alone is still printed, as
// the three bytes that encode it like a code point of its own, so that the bytes map back to the name.
TEST(CliOnWindows, UnpairedSurrogatesArePrintedToo) {
  TempDir dir;
  struct Case {
    std::wstring name;
    std::string printed;
  };
  for (const Case& c :
       {Case{L"lead \xD83D alone", "lead \xED\xA0\xBD alone"}, Case{L"trail \xDE00 alone", "trail \xED\xB8\x80 alone"},
        Case{L"swapped \xDE00\xD83D", "swapped \xED\xB8\x80\xED\xA0\xBD"}, Case{L"ends \xD83D", "ends \xED\xA0\xBD"}}) {
    const ProgramResult result =
        testing::RunProgram({.executable = Tool(), .arguments = {Tool(), c.name}, .workingDirectory = dir.path()});
    EXPECT_EQ(result.output, "Can not open " + c.printed + "\r\n");
  }
}

// Files in a directory whose path is longer than the 260 characters of a path in its usual form: the
// tool hands the system every path in the extended-length form, and still prints it as it was given.
TEST(CliOnWindows, PathsBeyond260CharactersOpen) {
  TempDir dir;
  fs::path relative;
  while ((dir.path() / relative).native().size() <= 300) relative /= std::wstring(60, L'd') + L"\u6771";
  const fs::path deep = dir / relative;
  // The test's own file calls take the extended-length form too, which needs a full path.
  const std::wstring extended = L"\\\\?\\" + deep.native();
  ASSERT_TRUE(fs::create_directories(extended));
  WriteBytes(extended + L"\\cache.zcache", SampleCache().Bytes());

  EXPECT_EQ(RunTool({deep / "cache.zcache", deep / "out.hdr"}).output, "done\r\n");
  EXPECT_EQ(ReadBytes(extended + L"\\out.hdr"), testing::SavedSampleCache().Bytes());

  // Relative to the current directory, the full path is as long.
  const ProgramResult relativeRun =
      testing::RunProgram({.executable = Tool(),
                           .arguments = {Tool(), relative / "cache.zcache", relative / "rel.hdr"},
                           .workingDirectory = dir.path()});
  EXPECT_EQ(relativeRun.output, "done\r\n");
  EXPECT_EQ(ReadBytes(extended + L"\\rel.hdr"), testing::SavedSampleCache().Bytes());

  EXPECT_EQ(RunTool({deep / "missing.zcache"}).output, "Can not open " + Shown(deep / "missing.zcache") + "\r\n");
  std::error_code ignored;
  fs::remove_all(L"\\\\?\\" + dir.path().native(), ignored);  // beyond what TempDir's own removal reaches
}

// The programs whose resources are checked: the build's, or, when ZENTREL_PACKAGED_PROGRAMS names a folder
// (.ci/check_packages names the unpacked .zip's), the copies there, which are what users get.
std::vector<fs::path> ProgramFiles() {
  std::vector<fs::path> programs = {Tool(), testing::BuiltFile(ZENTREL_INSPECT_EXE),
                                    testing::BuiltFile(ZENTREL_UNPACK_EXE)};
  if (const wchar_t* packaged = ::_wgetenv(L"ZENTREL_PACKAGED_PROGRAMS"); packaged && *packaged) {
    for (fs::path& program : programs) program = fs::absolute(packaged).make_preferred() / program.filename();
  }
  return programs;
}

// What Explorer shows in a program's properties, and the manifest that the system reads before the program
// starts: both resources of the program file itself.
TEST(ProgramFile, CarriesItsVersionAndManifest) {
  for (const fs::path& program : ProgramFiles()) {
    SCOPED_TRACE(program.string());
    std::vector<std::uint8_t> information(::GetFileVersionInfoSizeW(program.c_str(), nullptr));
    ASSERT_FALSE(information.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(information.size()), information.data()));
    const auto value = [&information](const wchar_t* name) {
      void* text = nullptr;
      UINT length = 0;
      const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
      if (!::VerQueryValueW(information.data(), key.c_str(), &text, &length) || length == 0) return std::wstring();
      return std::wstring(static_cast<const wchar_t*>(text));
    };
    const std::wstring version(ZENTREL_VERSION, ZENTREL_VERSION + sizeof ZENTREL_VERSION - 1);
    EXPECT_EQ(value(L"ProductVersion"), version);
    EXPECT_EQ(value(L"FileVersion"), version);
    EXPECT_EQ(value(L"ProductName"), L"zentrel-hdr");
    EXPECT_EQ(value(L"OriginalFilename"), program.filename().wstring());
    EXPECT_NE(value(L"FileDescription").find(L"zentrel block cache"), std::wstring::npos);

    HMODULE image =
        ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // the program's manifest
    ASSERT_NE(found, nullptr);
    const char* manifest = static_cast<const char*>(::LockResource(::LoadResource(image, found)));
    const std::string text(manifest, ::SizeofResource(image, found));
    EXPECT_NE(text.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos);
    EXPECT_NE(text.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
    ::FreeLibrary(image);
  }
}

}  // namespace
}  // namespace zentrel
