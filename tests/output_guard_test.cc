#include "tool/output_guard.h"

#include <gtest/gtest.h>

#include "index/cache_index.h"
#include "tests/support/cache_builder.h"
#include "tests/support/memory_file.h"

namespace zentrel {
namespace {

using testing::CacheBuilder;
using testing::MemoryFile;
using testing::SampleCache;

// The identity check fails closed: an identity the system could not tell might be anything, the cache too.
TEST(OutputGuard, ReplacesOnlyAFileKnownToBeNeitherTheCacheNorAStandardStream) {
  const FileIdentity cache{1, 10}, output{1, 11}, elsewhere{2, 10}, stream{1, 12};
  struct Case {
    const char* what;
    CacheFile cache;
    std::optional<FileIdentity> output;
    std::vector<FileIdentity> streams;
    bool replaced;
  };
  for (const Case& c : {Case{"another file", {cache}, output, {stream}, true},
                        Case{"the same number on another volume", {cache}, elsewhere, {}, true},
                        Case{"the cache itself", {cache}, cache, {}, false},
                        Case{"standard output or error", {cache}, output, {stream, output}, false},
                        Case{"an output of unknown identity", {cache}, std::nullopt, {}, false},
                        Case{"a cache of unknown identity", {std::nullopt}, output, {}, false},
                        // Windows cannot identify a pipe; an output, which is never one, is not the cache.
                        Case{"a cache read from a pipe", {std::nullopt, true}, output, {}, true},
                        Case{"a pipe, but standard output", {std::nullopt, true}, output, {output}, false}}) {
    EXPECT_EQ(MayReplace(c.cache, c.output, c.streams), c.replaced) << c.what;
  }
}

// A cache holds more than its index padded to a sector; an extracted index holds exactly that.
TEST(OutputGuard, TellsACacheFromAnExtractedIndex) {
  CacheBuilder extracted = testing::SavedSampleCache();
  CacheBuilder shortHeader = SampleCache();
  shortHeader.version = IndexVersionShort;
  shortHeader.shortHeader = true;
  CacheBuilder unknown = SampleCache();
  unknown.version = 0x20000;
  CacheBuilder cut = SampleCache();
  cut.entryCountOverride = 1000;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool reportsSize;
    bool cache;
  };
  for (const Case& c :
       {Case{"a cache", SampleCache().Bytes(), true, true},
        Case{"a short-header cache", shortHeader.Bytes(), true, true},
        Case{"an extracted index", extracted.Bytes(), true, false},
        Case{"an index of an unknown version", unknown.Bytes(), true, false},
        Case{"an index that does not load", cut.Bytes(), true, false}, Case{"an empty file", {}, true, false},
        Case{"a file of unknown length", SampleCache().Bytes(), false, false}}) {
    MemoryFile file(c.bytes);
    file.reportsSize = c.reportsSize;
    EXPECT_EQ(HoldsACache(file), c.cache) << c.what;
  }
}

}  // namespace
}  // namespace zentrel
