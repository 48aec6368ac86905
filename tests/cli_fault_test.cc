// Real faults met by the built tool: files cut short, claims no file can back, disks that fill up,
// devices that do not keep what is written, pipes that deliver in pieces. Each must end with its
// message and exit status; a crash or a sanitizer report (status 86 under the sanitize preset) fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/cache_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::CacheBuilder;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::StoredName;
using testing::TempDir;
using testing::WriteBytes;

const std::string Tool = ZENTREL_HDR_EXE;

ProgramResult RunTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> withProgram = {Tool};
  withProgram.insert(withProgram.end(), arguments.begin(), arguments.end());
  return testing::RunProgram({.executable = Tool, .arguments = withProgram});
}

// An index of several sectors whose area needs no growth, so that a save keeps its layout, followed by
// some cache data.
CacheBuilder SeveralSectorCache() {
  CacheBuilder cache;
  cache.indexAreaBytes = 1 << 20;
  for (std::uint32_t n = 0; n < 60; ++n) {
    const std::u16string name = u"entry-" + std::u16string(1, static_cast<char16_t>(u'a' + n % 26));
    cache.entries.push_back({n, n, n, n, 4096, 1000 + n, StoredName(name), ~n});
  }
  for (std::uint32_t n = 0; n < 10; ++n) cache.extents.push_back({5000 + n, 1});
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
  EXPECT_EQ(RunTool({dir / "whole.zcache", dir / "whole.hdr"}).output, "done\n");
  extraction.index = ReadBytes(dir / "whole.hdr");
  return extraction;
}

#ifndef _WIN32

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
  std::thread feed([&] {
    for (std::size_t at = 0; at < whole.cache.size(); at += 1000) {
      const std::size_t piece = std::min<std::size_t>(1000, whole.cache.size() - at);
      EXPECT_EQ(::write(writer, whole.cache.data() + at, piece), static_cast<ssize_t>(piece));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(writer);
  });
  const ProgramResult result = RunTool({pipe, dir / "piped.hdr"});
  feed.join();
  EXPECT_EQ(result.output, "done\n");
  EXPECT_EQ(ReadBytes(dir / "piped.hdr"), whole.index);
}

#endif

}  // namespace
}  // namespace zentrel
