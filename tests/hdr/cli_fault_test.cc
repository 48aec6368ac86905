// Real faults met by the built tool: files cut short, claims no file can back, disks that fill up,
// devices that do not keep what is written, pipes that deliver in pieces. Each must end with its
// message and exit status; a crash or a sanitizer report (status 86 under the sanitize preset) fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "index/cache_index.h"
#include "tests/support/cache_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#endif

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::CacheBuilder;
using testing::FlagsOnDisk;
using testing::Printed;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::RunTool;
using testing::SampleCache;
using testing::Shown;
using testing::TempDir;
using testing::WriteBytes;

constexpr std::size_t Sector = 512;

// An index of several sectors (60 entries, 4 extents) whose area needs no growth, so that a save keeps its
// layout, followed by some cache data.
CacheBuilder SeveralSectorCache() {
  CacheBuilder cache = testing::IndexOfSize(132 + 60 * 50 + 4 * 8, 8);
  cache.trailingData.assign(1000, 0xC5);
  return cache;
}

struct Extraction {
  std::vector<std::uint8_t> cache;
  std::vector<std::uint8_t> index;  // what the tool writes for the whole cache
};

Extraction Extract(const TempDir& dir, const CacheBuilder& builder) {
  Extraction extraction{builder.Bytes(), {}};
  WriteBytes(dir / "whole.zcache", extraction.cache);
  EXPECT_EQ(RunTool({dir / "whole.zcache", dir / "whole.hdr"}).output, Printed("done\n"));
  extraction.index = ReadBytes(dir / "whole.hdr");
  return extraction;
}

// Cut anywhere before the end of its index, a cache does not load: not at a sector boundary, and not inside
// the index's last sector either, where the loader's whole-sector request still completes but the bytes
// it lacks would be the buffer's, not the cache's. Cut after its index, nothing changes.
TEST(CliFaults, CacheCutAnywhereInItsIndexDoesNotLoad) {
  TempDir dir;
  const CacheBuilder builder = SeveralSectorCache();
  const Extraction whole = Extract(dir, builder);
  const std::size_t indexEnd = whole.cache.size() - builder.trailingData.size();
  const std::size_t lastSector = (indexEnd - 1) / Sector * Sector;
  ASSERT_GT(lastSector, 4 * Sector);

  std::vector<std::size_t> cuts;
  for (std::size_t cut = 0; cut <= whole.cache.size(); cut += Sector) cuts.push_back(cut);
  // Bytes of the index's last two sectors (every byte is the loader tests' job; a program run costs more
  // under Wine), and a few past its end.
  for (std::size_t cut = lastSector - Sector; cut < indexEnd; cut += 37) cuts.push_back(cut);
  for (std::size_t cut = indexEnd - 3; cut <= indexEnd + 2; ++cut) cuts.push_back(cut);
  for (std::size_t cut :
       {std::size_t{1}, std::size_t{17}, std::size_t{20}, std::size_t{131}, std::size_t{133}, whole.cache.size() - 1}) {
    cuts.push_back(cut);
  }
  for (std::size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const fs::path input = dir / "cut.zcache", output = dir / "cut.hdr";
    fs::remove(output);
    WriteBytes(input, {whole.cache.begin(), whole.cache.begin() + static_cast<std::ptrdiff_t>(cut)});
    const ProgramResult result = RunTool({input, output});
    if (cut < indexEnd) {
      ASSERT_EQ(result.output, Printed("Can load header " + Shown(input) + "\n"));
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_FALSE(fs::exists(output));
      continue;
    }
    ASSERT_EQ(result.output, Printed("done\n"));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ReadBytes(output), whole.index);
  }
}

TEST(CliFaults, ClaimsOfFourBillionRowsFailFastInLittleMemory) {
  TempDir dir;
  CacheBuilder entries = SeveralSectorCache();
  entries.entryCountOverride = 0xFFFFFFFF;
  CacheBuilder extents = SeveralSectorCache();
  extents.extentCountOverride = 0xFFFFFFFF;
  for (const CacheBuilder& claim : {entries, extents}) {
    WriteBytes(dir / "claim.zcache", claim.Bytes());
    const ProgramResult result = RunTool({dir / "claim.zcache", dir / "claim.hdr"});
    EXPECT_EQ(result.output, Printed("Can load header " + Shown(dir / "claim.zcache") + "\n"));
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(fs::exists(dir / "claim.hdr"));
  }
#ifndef _WIN32
  // A child's peak includes the pages it shared with this process when it was forked, so the children's
  // peak bounds the tool's from above: rows for four billion entries would be gigabytes beyond it.
  struct rusage own {
  }, children{};
  ::getrusage(RUSAGE_SELF, &own);
  ::getrusage(RUSAGE_CHILDREN, &children);
  EXPECT_LT(children.ru_maxrss, own.ru_maxrss + 64 * 1024) << "KiB";
#endif
}

#ifndef _WIN32

// The index written to a disk with room for only `room` bytes: the tool runs with its file size limit
// at `room`, ignoring the signal that would otherwise end it, so its writes past the limit fail as on a
// full disk (the one that reaches the limit moves what fits).
// An index that a save writes in two full buffers and a partial one.
CacheBuilder CacheSavedInThreeBuffers() { return testing::IndexOfSize(2 * 524288 + 1000, 22); }

// The file-size limit stands for a disk with room for `room` bytes: a write beyond it fails with EFBIG.
// Beyond it the system would also end the program with SIGXFSZ, which the program itself ignores.
// `asAnotherUser`: run as a user who may write the output but not its folder (nobody, where the tests run
// as root, whom no permission stops).
ProgramResult RunOnDiskWithRoomFor(std::size_t room, std::vector<fs::path> command, bool asAnotherUser = false) {
  const std::string limit = std::to_string(room);
  std::string line = "exec prlimit --fsize=" + limit + ":" + limit + " \"$@\"";
  if (asAnotherUser && ::geteuid() == 0)
    line = "exec setpriv --reuid=65534 --regid=65534 --clear-groups " + line.substr(5);
  command.insert(command.begin(), {"sh", "-c", line, "sh"});
  return testing::RunProgram({.executable = "/bin/sh", .arguments = command});
}

// The names in `dir` other than those of `kept`: what a run left behind.
std::vector<std::string> Leftovers(const fs::path& dir, const std::vector<std::string>& kept) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) left.push_back(name);
  }
  return left;
}

// A disk that fills up keeps the output as it was: the index goes to a temporary file beside it, which is
// removed again when it cannot be written whole. Only where the folder takes no new file is the output
// written in place, and then what is left says that a save was under way, and the same command run again
// replaces it.
TEST(CliFaults, DiskThatFillsUpKeepsTheEarlierOutput) {
  TempDir dir;
  const Extraction whole = Extract(dir, CacheSavedInThreeBuffers());
  const std::size_t size = whole.index.size();
  ASSERT_GT(size, 2u * 524288);
  CacheBuilder longer = testing::IndexOfSize(132 + 14200 * 78 + 8 * 4, 22);
  longer.padToSector = true;
  const std::vector<std::uint8_t> earlier = longer.Bytes();
  ASSERT_GT(earlier.size(), size);
  fs::create_directory(dir / "locked");
  const fs::path inPlace = dir / "locked" / "full.hdr";
  enum Kind { New, OverAnEarlierOne, InPlace };
  for (const Kind kind : {New, OverAnEarlierOne, InPlace}) {
    for (std::size_t room : {std::size_t{0}, std::size_t{100}, Sector, std::size_t{524288}, std::size_t{524288 + 1000},
                             size - 1, earlier.size()}) {
      // In place, a limit inside the first sector cuts that sector's own write, which no disk does to a
      // file's allocated sectors: what it leaves is no state of this save's (and is refused as another's).
      if (kind == InPlace && room > 0 && room < Sector) continue;
      SCOPED_TRACE(std::string(kind == New       ? "a new output"
                               : kind == InPlace ? "in place"
                                                 : "an earlier one") +
                   ", room for " + std::to_string(room) + " bytes");
      const fs::path output = kind == InPlace ? inPlace : dir / "full.hdr";
      fs::remove(output);
      if (kind != New) WriteBytes(output, earlier);
      if (kind == InPlace) {
        fs::permissions(output,
                        fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
      }
      const ProgramResult result =
          RunOnDiskWithRoomFor(room, {testing::Tool(), dir / "whole.zcache", output}, kind == InPlace);
      if (kind == InPlace) fs::permissions(dir / "locked", fs::perms::owner_all);
      EXPECT_TRUE(Leftovers(output.parent_path(), {"whole.zcache", "whole.hdr", "full.hdr", "locked"}).empty());
      // The limit counts the larger of the temporary file and, in place, the earlier file.
      const bool fits = room >= (kind == OverAnEarlierOne ? size : kind == New ? size : earlier.size());
      if (fits) {
        EXPECT_EQ(result.output, "done\n");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(ReadBytes(output), whole.index);
        continue;
      }
      EXPECT_EQ(result.output, "Can not save file\ndone\n");
      EXPECT_EQ(result.exitStatus, 1);
      if (kind == New) {
        EXPECT_FALSE(fs::exists(output));
      } else if (kind == OverAnEarlierOne) {
        EXPECT_EQ(ReadBytes(output), earlier);
      } else {
        const auto written = ReadBytes(output);
        ASSERT_GE(written.size(), 40u);
        // The earlier file is only written over once its first sector can be: flagged from then on.
        if (room >= Sector) {
          EXPECT_EQ(FlagsOnDisk(written) & FlagSaveInProgress, FlagSaveInProgress);
          const ProgramResult again =
              RunOnDiskWithRoomFor(earlier.size(), {testing::Tool(), dir / "whole.zcache", output});
          EXPECT_EQ(again.output, "done\n") << "the same command replaces its own leftover";
          EXPECT_EQ(ReadBytes(output), whole.index);
        } else {
          EXPECT_EQ(written, earlier);
        }
      }
    }
  }
}

// The page of zentrel-inspect --html, on a disk that fills up, keeps the earlier page whole.
TEST(CliFaults, PageOnADiskThatFillsUpKeepsTheEarlierPage) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  const std::string before = "<!DOCTYPE html><p>the earlier page</p>\n";
  for (std::size_t room : {std::size_t{0}, std::size_t{4096}, std::size_t{45000}}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    WriteBytes(dir / "page.html", {before.begin(), before.end()});
    const ProgramResult result = RunOnDiskWithRoomFor(
        room, {testing::BuiltFile(ZENTREL_INSPECT_EXE), "--html", dir / "page.html", dir / "cache.zcache"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.errors.find("the page could not be written"), std::string::npos) << result.errors;
    const auto kept = ReadBytes(dir / "page.html");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), before);
    EXPECT_TRUE(Leftovers(dir.path(), {"cache.zcache", "page.html"}).empty());
  }
}

// Runs the tool with a bad sector under `file` at byte `at` (support/unreadable_sector_preload.cc).
ProgramResult RunToolWithAnUnreadableSector(const fs::path& file, std::size_t at, const fs::path& cache,
                                            const fs::path& output) {
  const std::string setting = "ZENTREL_UNREADABLE_FILE='" + fs::canonical(file).string() +
                              "' ZENTREL_UNREADABLE_AT=" + std::to_string(at) + " LD_PRELOAD='" +
                              ZENTREL_UNREADABLE_SECTOR_PRELOAD + "'";
  // Under AddressSanitizer the preloaded library comes before the sanitizer's own runtime, which it allows.
  const std::string sanitizer = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"";
  return testing::RunProgram(
      {.executable = "/bin/sh",
       .arguments = {"sh", "-c", setting + " " + sanitizer + " exec \"$@\"", "sh", testing::Tool(), cache, output}});
}

// Whether an existing output may be replaced is read from the file itself, and a read that fails there
// answers nothing: the file is refused and keeps every byte, be it a second cache (which is refused anyway)
// or an earlier extraction (which would otherwise be replaced).
TEST(CliFaults, ExistingOutputWithAnUnreadableSectorIsRefused) {
  TempDir dir;
  const Extraction whole = Extract(dir, SeveralSectorCache());
  const std::vector<std::uint8_t> earlier = ReadBytes(dir / "whole.hdr");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> output;
    std::size_t badSector;
  };
  for (const Case& c : {Case{"a second cache, its first sector", whole.cache, 0},
                        Case{"a second cache, amid its names", whole.cache, 4 * Sector},
                        Case{"an earlier extraction, its first sector", earlier, 0},
                        Case{"an earlier extraction, amid its names", earlier, 4 * Sector}}) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir / "out.hdr", c.output);
    const ProgramResult result =
        RunToolWithAnUnreadableSector(dir / "out.hdr", c.badSector, dir / "whole.zcache", dir / "out.hdr");
    EXPECT_EQ(result.output, "Can not open " + (dir / "out.hdr").string() + "\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(ReadBytes(dir / "out.hdr"), c.output);
  }
  // The same bad sector in the cache being extracted is a load that fails; once no sector is bad, the
  // earlier extraction is replaced.
  const ProgramResult badCache =
      RunToolWithAnUnreadableSector(dir / "whole.zcache", 0, dir / "whole.zcache", dir / "out.hdr");
  EXPECT_EQ(badCache.output, "Can load header " + (dir / "whole.zcache").string() + "\n");
  EXPECT_EQ(RunTool({dir / "whole.zcache", dir / "out.hdr"}).output, "done\n");
  EXPECT_EQ(ReadBytes(dir / "out.hdr"), whole.index);
}

// Started with a standard stream closed, the tool opens it on the null device first: the output it opens
// next cannot take the stream's number, receive the messages, or be refused as the stream.
TEST(CliFaults, ClosedStandardStreamsAreNoPlaceForTheOutput) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  for (const char* closing : {">&-", "<&- >&- 2>&-", "2>&-"}) {
    SCOPED_TRACE(closing);
    fs::remove(dir / "out.hdr");
    const ProgramResult result =
        testing::RunProgram({.executable = "/bin/sh",
                             .arguments = {"sh", "-c", std::string("exec \"$@\" ") + closing, "sh", testing::Tool(),
                                           dir / "cache.zcache", dir / "out.hdr"}});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ReadBytes(dir / "out.hdr"), testing::SavedSampleCache().Bytes());
  }
}

// A pipe delivers what its writer has put in so far, here never more than 1,000 bytes at a time: not
// whole sectors. The cache must still load as from a file.
TEST(CliFaults, CacheDeliveredThroughAPipeInOddPiecesExtractsTheSame) {
  TempDir dir;
  const Extraction whole = Extract(dir, SeveralSectorCache());
  const fs::path pipe = dir / "cache.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Held open for writing before the tool starts, so the tool never finds the pipe without a writer; not
  // inherited by the tool, which would otherwise wait for itself to write.
  const int writer = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  std::atomic<bool> toolFinished = false;
  std::thread feed([&] {
    for (std::size_t at = 0; at < whole.cache.size(); at += 1000) {
      const std::size_t piece = std::min<std::size_t>(1000, whole.cache.size() - at);
      EXPECT_EQ(::write(writer, whole.cache.data() + at, piece), static_cast<ssize_t>(piece));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Closing is the end of the data, and before the tool opens the pipe it would also discard what the pipe
    // holds: the end comes once the tool has taken every byte, or has finished without needing the rest.
    int pending = 0;
    while (!toolFinished && ::ioctl(writer, FIONREAD, &pending) == 0 && pending > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(writer);
  });
  const ProgramResult result = RunTool({pipe, dir / "piped.hdr"});
  toolFinished = true;
  feed.join();
  EXPECT_EQ(result.output, "done\n");
  EXPECT_EQ(ReadBytes(dir / "piped.hdr"), whole.index);
}

#else

// A named pipe delivers what its writer has put in so far, here never more than 1,000 bytes at a time: not
// whole sectors. The cache must still load as from a file. The writer ends the data by closing its end or
// by disconnecting the reader (once the reader has taken everything: a disconnect discards what is left).
TEST(CliFaults, CacheDeliveredThroughANamedPipeInOddPiecesExtractsTheSame) {
  TempDir dir;
  const Extraction whole = Extract(dir, SeveralSectorCache());
  for (const bool disconnects : {false, true}) {
    SCOPED_TRACE(disconnects ? "the writer disconnects" : "the writer closes");
    const std::wstring pipe = L"\\\\.\\pipe\\zentrel-test-" + std::to_wstring(std::random_device{}());
    HANDLE server =
        ::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    std::atomic<bool> connected = false;
    std::thread feed([&] {
      connected = ::ConnectNamedPipe(server, nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED;
      bool fed = connected.load();
      for (std::size_t at = 0; fed && at < whole.cache.size(); at += 1000) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(1000, whole.cache.size() - at));
        DWORD written = 0;
        fed = ::WriteFile(server, whole.cache.data() + at, piece, &written, nullptr) != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      if (fed && disconnects && ::FlushFileBuffers(server)) ::DisconnectNamedPipe(server);
      ::CloseHandle(server);
    });
    const fs::path output = dir / (disconnects ? "disconnected.hdr" : "closed.hdr");
    const ProgramResult result = RunTool({pipe, output});
    // A tool that never opened the pipe leaves the feed waiting for a reader: one that goes at once ends it.
    if (!connected) ::CloseHandle(::CreateFileW(pipe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    feed.join();
    EXPECT_EQ(result.output, Printed("done\n"));
    EXPECT_EQ(ReadBytes(output), whole.index);
  }
}

#endif

}  // namespace
}  // namespace zentrel
