// Real faults met by the built zentrel-unpack and zentrel-inspect: names deep enough to exhaust memory or
// the open files, a file-size limit, output whose reader has gone, standard streams closed at the start.
// Each must end with its message and a documented exit status, never with a signal (-1 here) or, under
// the sanitize preset, a report (status 86).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/inspect_under_test.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"
#include "tests/support/unpack_under_test.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::BuilderEntry;
using testing::CacheBuilder;
using testing::Entry;
using testing::Printed;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Entries with their data in 512-byte blocks after an index area of `areaBlocks` blocks.
CacheBuilder DataCache(std::vector<BuilderEntry> entries, std::uint32_t areaBlocks = 8) {
  CacheBuilder cache;
  cache.blockSize = 512;
  cache.indexAreaBytes = areaBlocks * 512;
  cache.withEntryData = true;
  cache.entries = std::move(entries);
  return cache;
}

fs::path Written(const TempDir& dir, const fs::path& name, const CacheBuilder& cache) {
  WriteBytes(dir / name, cache.Bytes());
  return dir / name;
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every listing and report that the two programs write, to an output whose reader is gone: each stops and
// says so, with status 1 as for a full disk.
TEST(CompanionFaults, OutputWhoseReaderIsGoneEndsWithStatusOne) {
  TempDir dir;
  std::vector<BuilderEntry> entries;
  for (std::uint32_t i = 0; i < 2000; ++i) entries.push_back(Entry(u"entry-" + std::u16string(20, u'x'), 40 + i, 10));
  const fs::path cache = Written(dir, "many.zcache", DataCache(entries));
  struct Case {
    const fs::path& program;
    std::vector<fs::path> arguments;
    std::string message;
  };
  const std::string inspectLost = "zentrel-inspect: the output could not be written";
  const std::string unpackLost = "zentrel-unpack: the output could not be written";
  const Case cases[] = {
      {testing::Inspect(), {cache}, inspectLost},
      {testing::Inspect(), {"--ndjson", cache}, inspectLost},
      {testing::Inspect(), {"--csv", cache}, inspectLost},
      {testing::Inspect(), {"--entries", cache}, inspectLost},
      {testing::Inspect(), {"--check", cache}, inspectLost},
      {testing::Inspect(), {"--plan", cache}, inspectLost},
      {testing::Inspect(), {"--json", "--entries", cache}, inspectLost},
      {testing::Unpack(), {"-l", cache}, unpackLost},
      {testing::Unpack(), {"--json", "-l", cache}, unpackLost},
      {testing::Unpack(), {"-t", cache}, unpackLost},
      {testing::Unpack(), {"-d", dir / "out", cache}, unpackLost},
  };
  for (const Case& c : cases) {
    std::vector<fs::path> arguments = c.arguments;
    arguments.insert(arguments.begin(), c.program);
    SCOPED_TRACE(c.program.filename().string() + " " + c.arguments.front().string());
    const ProgramResult result =
        testing::RunProgram({.executable = c.program, .arguments = arguments, .outputReaderGone = true});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(Contains(result.errors, Printed(c.message + "\n"))) << result.errors;
  }
  // The extraction itself was done before its report was lost.
  EXPECT_EQ(NamesIn(dir / "out").size(), entries.size());
}

// A run of one of the programs, and how it is to end: its status and all it says on standard error.
struct ProgramCase {
  const fs::path& program;
  std::vector<fs::path> arguments;
  int status;
  std::string errors;
};

// Standard output that goes into the cache, at its end (`>> cache`) or over its start (`1<> cache`): all
// three programs refuse before they write anything, with their message on standard error, and the cache
// keeps every byte.
TEST(CompanionFaults, StandardOutputIntoTheCacheWritesNothingIntoIt) {
  TempDir dir;
  const fs::path cache = Written(dir, "cache.zcache", DataCache({Entry(u"readme.txt", 20, 1000)}));
  const std::vector<std::uint8_t> bytes = ReadBytes(cache);
  const std::string into = ": " + testing::Shown(cache) +
                           ": standard output goes into this file, which is never "
                           "written: send the output elsewhere\n";
  const ProgramCase cases[] = {
      {testing::Tool(),
       {cache, dir / "out.hdr"},
       1,
       "Can not open " + testing::Shown(cache) +
           "\nzentrel-hdr: standard output goes into the cache, which is never written: send the messages "
           "elsewhere\n"},
      {testing::Inspect(), {"--json", cache}, 1, "zentrel-inspect" + into},
      {testing::Inspect(), {"--diff", cache, cache}, 2, "zentrel-inspect" + into},
      {testing::Inspect(), {"--html", "-", cache}, 1, "zentrel-inspect" + into},
      {testing::Unpack(), {"-p", cache}, 1, "zentrel-unpack" + into},
      {testing::Unpack(), {"-d", dir / "out", cache}, 1, "zentrel-unpack" + into},
  };
  for (const bool atStart : {false, true}) {
    for (const ProgramCase& c : cases) {
      std::vector<fs::path> arguments = c.arguments;
      arguments.insert(arguments.begin(), c.program);
      SCOPED_TRACE(c.program.filename().string() + " " + c.arguments.front().string() + (atStart ? " 1<>" : " >>"));
      const ProgramResult result = testing::RunProgram(
          {.executable = c.program, .arguments = arguments, .outputFile = cache, .outputAtStart = atStart});
      EXPECT_EQ(result.exitStatus, c.status);
      EXPECT_EQ(result.errors, Printed(c.errors));
      EXPECT_EQ(ReadBytes(cache), bytes);
    }
  }
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"cache.zcache"}));
}

#ifndef _WIN32

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTREL_UNDER_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZENTREL_UNDER_ADDRESS_SANITIZER)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif

std::vector<std::uint8_t> DataOf(const fs::path& cache, std::uint32_t firstBlock, std::uint32_t length) {
  const std::vector<std::uint8_t> file = ReadBytes(cache);
  const std::size_t start = std::size_t{firstBlock} * 512;
  return {file.begin() + static_cast<std::ptrdiff_t>(start),
          file.begin() + static_cast<std::ptrdiff_t>(start + length)};
}

// `command` run by the shell before the program: `ulimit -f 40; exec "$@"`, say.
ProgramResult RunAfter(const std::string& command, const fs::path& program, std::vector<fs::path> arguments) {
  arguments.insert(arguments.begin(), {"sh", "-c", command + "; exec \"$@\"", "sh", program});
  return testing::RunProgram({.executable = "/bin/sh", .arguments = arguments});
}

// The file of the name `path` below `folder`, found folder by folder, since its whole path can be longer
// than the system takes in one call; its size, or -1.
long long SizeBelow(const fs::path& folder, const std::vector<std::string>& path) {
  int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  for (std::size_t i = 0; at >= 0 && i + 1 < path.size(); ++i) {
    const int next = ::openat(at, path[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    ::close(at);
    at = next;
  }
  struct stat status {};
  const bool found = at >= 0 && ::fstatat(at, path.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  if (at >= 0) ::close(at);
  return found ? static_cast<long long>(status.st_size) : -1;
}

// A tree deeper than one path can name is removed by the system's own rm, which walks it by descriptor.
void RemoveDeepTree(const fs::path& root) {
  testing::RunProgram({.executable = "rm", .arguments = {"rm", "-rf", root}});
}

// One entry whose name is thousands of folders deep: zentrel-unpack holds one folder and one name a level,
// not the whole path at every level, so it takes hardly more memory than for a flat name.
TEST(CompanionFaults, DeepNameCostsMemoryInProportionToItsLength) {
  struct rlimit files {};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);  // for the program too, which holds a folder open a level
  ::getrlimit(RLIMIT_NOFILE, &files);
  const std::size_t depth = std::min<std::size_t>(4000, files.rlim_cur > 100 ? files.rlim_cur - 100 : 0);
  if (depth < 2000) GTEST_SKIP() << "the open-file limit of " << files.rlim_cur << " allows too few folders";
  std::u16string name;
  for (std::size_t i = 0; i < depth; ++i) name += u"d/";
  name += u"leaf";
  TempDir dir;
  const fs::path flat = Written(dir, "flat.zcache", DataCache({Entry(u"leaf", 100, 10)}, 64));
  const fs::path deep = Written(dir, "deep.zcache", DataCache({Entry(name, 100, 10)}, 64));
  const ProgramResult flatRun = testing::RunUnpack({"-d", dir / "flat", flat});
  ASSERT_EQ(flatRun.exitStatus, 0) << flatRun.errors;
  const ProgramResult result = testing::RunUnpack({"-d", dir / "out", deep});
  EXPECT_EQ(result.exitStatus, 0) << result.errors.substr(0, 300);
  EXPECT_EQ(result.output, "written: 1 of 1 entry (10 bytes) into " + (dir / "out").string() + "\n");
  std::vector<std::string> path(depth, "d");
  path.push_back("leaf");
  EXPECT_EQ(SizeBelow(dir / "out", path), 10);
  RemoveDeepTree(dir / "out");
  // A copy of the path a level would take hundreds of megabytes.
  EXPECT_LT(result.peakKiB - flatRun.peakKiB, 16 * 1024) << "KiB";
}

// Rows that cost the file little (no name, every entry on the same block, each one a finding or two)
// must not cost the programs memory out of proportion to it: no document of them all is built, no
// sentence is kept for each finding. Measured against the same run on a small file, which accounts for
// the program itself (and for this process's pages, which it shares until it starts).
TEST(CompanionFaults, HostileTablesTakeMemoryInProportionToTheFile) {
  if (UnderAddressSanitizer) {
    GTEST_SKIP() << "the sanitizer's own memory (its quarantine of freed blocks) hides the programs'";
  }
  TempDir dir;
  const auto cacheOf = [&dir](const char* name, std::uint32_t rows) {
    CacheBuilder cache;
    cache.capacityBytes = 4096;
    cache.indexAreaBytes = 4096;
    BuilderEntry entry;
    entry.byteLength = 4096;  // block 0, in the index area, and on the same block as every other
    cache.entries.assign(rows, entry);
    WriteBytes(dir / name, cache.Bytes());
    return dir / name;
  };
  const fs::path small = cacheOf("small.zcache", 10);
  const fs::path hostile = cacheOf("hostile.zcache", 200000);
  const long fileKiB = static_cast<long>(fs::file_size(hostile) / 1024);
  struct Case {
    const fs::path& program;
    std::vector<fs::path> options;
  };
  for (const Case& c : {Case{testing::Inspect(), {"--check"}}, Case{testing::Inspect(), {"--json", "--check"}},
                        Case{testing::Unpack(), {"--json", "-l"}}, Case{testing::Unpack(), {"-l"}}}) {
    SCOPED_TRACE(c.program.filename().string() + " " + c.options.front().string());
    const auto peakOn = [&c](const fs::path& cache) {
      std::vector<fs::path> arguments = {c.program};
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      arguments.push_back(cache);
      return testing::RunProgram({.executable = c.program, .arguments = arguments}).peakKiB;
    };
    const long base = peakOn(small);
    ASSERT_GT(base, 0);
    EXPECT_LT(peakOn(hostile) - base, 8 * fileKiB) << "KiB, for a file of " << fileKiB << " KiB";
  }
}

// Deeper than the open files allow, the entry fails with the reason, and the run goes on. The folders
// made for the entry go again, the one that could no longer be opened too, as for any entry that fails.
TEST(CompanionFaults, DeepNameBeyondTheOpenFileLimitFailsItsEntry) {
  std::u16string name;
  for (int i = 0; i < 200; ++i) name += u"d/";
  name += u"leaf";
  TempDir dir;
  const fs::path cache = Written(dir, "deep.zcache", DataCache({Entry(name, 40, 10), Entry(u"flat", 41, 10)}));
  const ProgramResult result = RunAfter("ulimit -n 64", testing::Unpack(), {"-d", dir / "out", cache});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_TRUE(
      Contains(result.errors, ": failed: a folder on its path lies deeper than the limit of open files allows\n"))
      << result.errors;
  EXPECT_EQ(ReadBytes(dir / "out" / "flat"), DataOf(cache, 41, 10));
  EXPECT_EQ(NamesIn(dir / "out"), (std::set<std::string>{"flat"}));
  RemoveDeepTree(dir / "out");
}

// A file-size limit makes the write fail (the signal that would end the program is ignored by it): the
// entry that does not fit fails with the reason and leaves no partial file, -o keeps the file it was to
// replace, and the entries that fit are written.
TEST(CompanionFaults, FileSizeLimitFailsTheEntryThatDoesNotFit) {
  TempDir dir;
  const fs::path cache = Written(
      dir, "limit.zcache", DataCache({Entry(u"small", 20, 100), Entry(u"big", 40, 70000), Entry(u"last", 200, 10)}));
  const std::string failed =
      "zentrel-unpack: entry 1 \"big\": failed: its file cannot be written: it would pass the file-size limit\n";
  // 40 blocks of the shell's ulimit, of 512 or 1024 bytes: room for the small entries, not for the big one.
  const ProgramResult fresh = RunAfter("ulimit -f 40", testing::Unpack(), {"-d", dir / "out", cache});
  EXPECT_EQ(fresh.exitStatus, 1);
  EXPECT_EQ(fresh.errors, failed);
  EXPECT_EQ(NamesIn(dir / "out"), (std::set<std::string>{"small", "last"}));
  EXPECT_EQ(ReadBytes(dir / "out" / "small"), DataOf(cache, 20, 100));

  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  WriteBytes(dir / "out" / "big", old);
  WriteBytes(dir / "out" / "small", old);
  const ProgramResult replacing = RunAfter("ulimit -f 40", testing::Unpack(), {"-o", "-d", dir / "out", cache});
  EXPECT_EQ(replacing.exitStatus, 1);
  EXPECT_EQ(replacing.errors, failed);
  EXPECT_EQ(ReadBytes(dir / "out" / "big"), old);
  EXPECT_EQ(ReadBytes(dir / "out" / "small"), DataOf(cache, 20, 100));
  EXPECT_EQ(NamesIn(dir / "out"), (std::set<std::string>{"small", "big", "last"}));
}

// Started with standard output and standard error closed, the programs find them open on the null device:
// the first file that zentrel-unpack creates cannot take a stream's number and receive its report.
TEST(CompanionFaults, StreamsClosedAtTheStartAreTheNullDevice) {
  TempDir dir;
  const fs::path cache = Written(dir, "two.zcache", DataCache({Entry(u"first", 20, 100), Entry(u"second", 30, 100)}));
  const ProgramResult unpack = RunAfter("exec >&- 2>&-", testing::Unpack(), {"-d", dir / "out", cache});
  EXPECT_EQ(unpack.exitStatus, 0);
  EXPECT_EQ(ReadBytes(dir / "out" / "first"), DataOf(cache, 20, 100));
  EXPECT_EQ(ReadBytes(dir / "out" / "second"), DataOf(cache, 30, 100));
}

// A standard output closed at the start would lose a product written to it (-p's data, a page, JSON,
// CSV): such a run fails at once with its message, where it exited 0 with the data gone. A report for
// people is written to the null device as ever, and the status is that of the work.
TEST(CompanionFaults, ClosedStandardOutputFailsTheRunsWhoseProductItIs) {
  TempDir dir;
  const fs::path cache = Written(dir, "two.zcache", DataCache({Entry(u"first", 20, 100), Entry(u"second", 30, 100)}));
  const auto lost = [](const char* program, const char* product) {
    return std::string(program) + ": standard output was closed when the program started, so " + product +
           " would reach nobody: send it to a file or a pipe (> FILE, | PROGRAM)\n";
  };
  const ProgramCase cases[] = {
      {testing::Unpack(), {"-p", cache}, 1, lost("zentrel-unpack", "the entries' data")},
      {testing::Inspect(), {"--html", "-", cache}, 1, lost("zentrel-inspect", "the page")},
      {testing::Inspect(), {"--csv", cache}, 1, lost("zentrel-inspect", "the CSV")},
      {testing::Inspect(), {cache}, 0, ""},
      {testing::Unpack(), {"-t", cache}, 0, ""},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.program.filename().string() + " " + c.arguments.front().string());
    const ProgramResult result = RunAfter("exec >&-", c.program, c.arguments);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.errors, c.errors);
  }
}

#endif

}  // namespace
}  // namespace zentrel
