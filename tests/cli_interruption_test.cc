// Runs of the built programs interrupted by a real signal while they write a file: whatever a program was
// writing and had not finished is removed, whatever it wrote whole stays, an earlier output keeps every
// byte, and the program ends by the signal, as one that catches nothing would. The moment is made certain by
// a preloaded library that holds the program still in the middle of that file
// (support/pause_at_write_preload.cc); a cache fed through a FIFO that never ends holds zentrel-hdr in its
// load.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/inspect_under_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"
#include "tests/support/unpack_under_test.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::CacheBuilder;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Starts `command` with the preload holding it at write `at` to a file whose name contains `pausedIn`
// (none: no preload), waits until it is held there (or, with no preload, for `settle`), sends `signal`, and
// returns how the program ended.
int RunAndInterrupt(const std::vector<std::string>& command, const std::string& pausedIn, int at, int signal,
                    const fs::path& marker) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Standard output and error go nowhere: the test looks at files and at how the program ended.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (!pausedIn.empty()) {
      ::setenv("LD_PRELOAD", ZENTREL_PAUSE_AT_WRITE_PRELOAD, 1);
      ::setenv("ZENTREL_PAUSE_WRITES_TO", pausedIn.c_str(), 1);
      ::setenv("ZENTREL_PAUSE_AT_WRITE", std::to_string(at).c_str(), 1);
      ::setenv("ZENTREL_PAUSE_MARKER", marker.c_str(), 1);
      // Under AddressSanitizer the preloaded library comes before the sanitizer's own runtime.
      const char* asan = std::getenv("ASAN_OPTIONS");
      ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + (asan ? ":" : "") + "verify_asan_link_order=0").c_str(),
               1);
    }
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  for (int tries = 0; tries < 2000 && !fs::exists(marker); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(fs::exists(marker)) << "the program never reached the write it is held at";
  ::kill(child, signal);
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// Every file in `folder` and the folders below it, by its path relative to `folder`.
std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.insert(entry.path().lexically_relative(folder).string());
  }
  return files;
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return std::to_string(signal);
}

// A cache whose data lies behind its entries, in 512-byte blocks: a small entry, then a large one.
CacheBuilder CacheWithData() {
  CacheBuilder cache;
  cache.blockSize = 512;
  cache.indexAreaBytes = 4096;
  cache.withEntryData = true;
  cache.entries = {testing::Entry(u"first.txt", 10, 1000), testing::Entry(u"second.bin", 20, 3'000'000)};
  return cache;
}

// The names of the small entries of CacheWithABatch, in folders of a few each.
std::vector<std::string> BatchNames() {
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i)
    names.push_back("batch/" + std::to_string(i % 5) + "/entry" + std::to_string(i) + ".txt");
  return names;
}

// Small entries ahead of a large one: -o holds the small ones' replacements while it writes the large one.
CacheBuilder CacheWithABatch() {
  CacheBuilder cache = CacheWithData();
  cache.entries.clear();
  std::uint32_t block = 10;
  for (const std::string& name : BatchNames()) {
    cache.entries.push_back(testing::Entry(std::u16string(name.begin(), name.end()), block, 700));
    block += 2;
  }
  cache.entries.push_back(testing::Entry(u"second.bin", block, 3'000'000));
  return cache;
}

struct Interruption {
  const char* what;
  std::function<std::vector<std::string>(const fs::path& dir)> command;
  const char* pausedIn;  // the name of the file the run is held in
  int atWrite;
  // The files the folder holds afterwards, and those whose bytes are checked against `kept`.
  std::set<std::string> left;
};

TEST(CliInterruption, EachSignalRemovesTheUnfinishedFileAndEndsTheRunByIt) {
  const std::vector<std::uint8_t> earlier(5000, 0x55);
  const std::string earlierPage = "<!DOCTYPE html><p>an earlier page</p>\n";
  const auto tool = testing::Tool().string(), inspect = testing::BuiltFile(ZENTREL_INSPECT_EXE).string(),
             unpack = testing::Unpack().string();
  std::vector<Interruption> cases = {
      {"zentrel-hdr, a new output",
       [&](const fs::path& d) {
         return std::vector<std::string>{tool, d / "cache.zcache", d / "out.hdr"};
       },
       ".out.hdr.",
       1,
       {"cache.zcache"}},
      {"zentrel-hdr over an earlier output",
       [&](const fs::path& d) {
         WriteBytes(d / "out.hdr", earlier);
         return std::vector<std::string>{tool, d / "cache.zcache", d / "out.hdr"};
       },
       ".out.hdr.",
       2,
       {"cache.zcache", "out.hdr"}},
      {"zentrel-inspect --html, a new page",
       [&](const fs::path& d) {
         return std::vector<std::string>{inspect, "--html", d / "page.html", d / "cache.zcache"};
       },
       ".page.html.",
       2,
       {"cache.zcache"}},
      {"zentrel-inspect --html over an earlier page",
       [&](const fs::path& d) {
         WriteBytes(d / "page.html", {earlierPage.begin(), earlierPage.end()});
         return std::vector<std::string>{inspect, "--html", d / "page.html", d / "cache.zcache"};
       },
       ".page.html.",
       2,
       {"cache.zcache", "page.html"}},
      {"zentrel-unpack, in the middle of its second entry",
       [&](const fs::path& d) {
         return std::vector<std::string>{unpack, "-q", "-d", d / "out", d / "cache.zcache"};
       },
       "second.bin",
       1,
       {"cache.zcache", "out/first.txt"}},
      {"zentrel-unpack -o, replacing an entry",
       [&](const fs::path& d) {
         fs::create_directory(d / "out");
         WriteBytes(d / "out" / "second.bin", earlier);
         return std::vector<std::string>{unpack, "-q", "-o", "-d", d / "out", d / "cache.zcache"};
       },
       ".zentrel-unpack-",
       1,
       {"cache.zcache", "out/first.txt", "out/second.bin"}},
  };
  // A batch of replacements held, written whole and not yet flushed or in place, when the signal comes
  // in the middle of the last one: every temporary file goes, every earlier file stays as it was.
  const CacheBuilder batch = CacheWithABatch();
  std::set<std::string> batchLeft = {"batch.zcache", "cache.zcache", "out/second.bin"};
  for (const std::string& name : BatchNames()) batchLeft.insert("out/" + name);
  cases.push_back({"zentrel-unpack -o, with a batch of replacements held",
                   [&](const fs::path& d) {
                     WriteBytes(d / "batch.zcache", batch.Bytes());
                     for (const std::string& name : BatchNames()) {
                       fs::create_directories((d / "out" / name).parent_path());
                       WriteBytes(d / "out" / name, earlier);
                     }
                     WriteBytes(d / "out" / "second.bin", earlier);
                     return std::vector<std::string>{unpack, "-q", "-o", "-d", d / "out", d / "batch.zcache"};
                   },
                   ".zentrel-unpack-", static_cast<int>(BatchNames().size()) + 2, batchLeft});
  const CacheBuilder cache = CacheWithData();
  for (const Interruption& c : cases) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.what) + ", " + SignalName(signal));
      TempDir dir;
      TempDir scratch;
      WriteBytes(dir / "cache.zcache", cache.Bytes());
      const std::vector<std::string> command = c.command(dir.path());
      const std::set<std::string> before = FilesIn(dir.path());
      std::map<std::string, std::vector<std::uint8_t>> bytesBefore;
      for (const std::string& file : before) bytesBefore[file] = ReadBytes(dir / file);
      const int status = RunAndInterrupt(command, c.pausedIn, c.atWrite, signal, scratch / "held");
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      EXPECT_EQ(WTERMSIG(status), signal);
      EXPECT_EQ(FilesIn(dir.path()), c.left);
      for (const std::string& file : c.left) {
        if (bytesBefore.count(file) != 0) {
          EXPECT_EQ(ReadBytes(dir / file), bytesBefore[file]) << file << " is kept";
        }
      }
      if (c.left.count("out/first.txt") != 0) {
        EXPECT_EQ(fs::file_size(dir / "out" / "first.txt"), 1000u) << "an entry written whole stays";
      }
    }
  }
}

// Held in its load, reading a cache from a FIFO whose writer never finishes, zentrel-hdr has written
// nothing yet: the signal ends it, and no output appears.
TEST(CliInterruption, ASignalDuringTheLoadLeavesNoOutput) {
  TempDir dir;
  const fs::path fifo = dir / "cache.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::vector<std::uint8_t> start = testing::SampleCache().Bytes();
  ASSERT_EQ(::write(writer, start.data(), 100), 100);  // a header not yet whole
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string tool = testing::Tool().string(), cache = fifo.string(), output = (dir / "out.hdr").string();
    ::execl(tool.c_str(), tool.c_str(), cache.c_str(), output.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The tool has taken what the FIFO holds once the FIFO is empty again.
  int pending = 100;
  for (int tries = 0; tries < 2000 && pending > 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (::ioctl(writer, FIONREAD, &pending) != 0) break;
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(writer);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"cache.fifo"});
}

}  // namespace
}  // namespace zentrel
