#include "index/output_guard.h"

#include <gtest/gtest.h>

#include "index/cache_index.h"
#include "tests/support/cache_builder.h"
#include "tests/support/faulty_file.h"
#include "tests/support/memory_file.h"
#include "tests/support/unreadable_stretch.h"

namespace zentrel::hdr {
namespace {

using testing::CacheBuilder;
using testing::Fault;
using testing::FaultyFile;
using testing::MemoryFile;
using testing::SampleCache;
using testing::UnreadableStretch;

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

const char* NameOf(ExistingOutput kind) {
  switch (kind) {
    case ExistingOutput::EarlierExtraction:
      return "an earlier extraction";
    case ExistingOutput::Cache:
      return "a cache";
    case ExistingOutput::OtherFile:
      return "another file";
    case ExistingOutput::Unknown:
      return "unknown";
  }
  return "?";
}

CacheBuilder WithData(CacheBuilder cache) {
  cache.trailingData.assign(1000, 0xC5);
  return cache;
}

// An index of three buffers, padded as an extraction is.
CacheBuilder LargeExtraction() {
  CacheBuilder extraction = testing::IndexOfSize(132 + 20000 * 78 + 8 * 4, 22);
  extraction.padToSector = true;
  return extraction;
}

// A cache holds more than its index padded to a sector; an extracted index holds exactly that. Anything
// else is another file, and a file whose length is unknown cannot be told from a cache.
TEST(OutputGuard, TellsAnEarlierExtractionFromACacheAndFromOtherFiles) {
  CacheBuilder shortHeader = SampleCache();
  shortHeader.version = IndexVersionShort;
  shortHeader.shortHeader = true;
  CacheBuilder unknown = SampleCache();
  unknown.version = 0x20000;
  CacheBuilder cut = SampleCache();
  cut.entryCountOverride = 1000;
  const std::string text = "Dear diary, today I dropped two files onto a program.\n";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool reportsSize;
    ExistingOutput kind;
  };
  for (const Case& c :
       {Case{"a cache", SampleCache().Bytes(), true, ExistingOutput::Cache},
        Case{"a short-header cache", shortHeader.Bytes(), true, ExistingOutput::Cache},
        Case{"a large cache", WithData(LargeExtraction()).Bytes(), true, ExistingOutput::Cache},
        Case{"an extracted index", testing::SavedSampleCache().Bytes(), true, ExistingOutput::EarlierExtraction},
        Case{"a large extracted index", LargeExtraction().Bytes(), true, ExistingOutput::EarlierExtraction},
        Case{"an index of an unknown version", unknown.Bytes(), true, ExistingOutput::OtherFile},
        Case{"an index that does not load", cut.Bytes(), true, ExistingOutput::OtherFile},
        Case{"a text document", {text.begin(), text.end()}, true, ExistingOutput::OtherFile},
        Case{"an empty file", {}, true, ExistingOutput::OtherFile},
        Case{"a file of unknown length", SampleCache().Bytes(), false, ExistingOutput::Unknown}}) {
    MemoryFile file(c.bytes);
    file.reportsSize = c.reportsSize;
    EXPECT_STREQ(NameOf(ClassifyExistingOutput(file, SystemPageMemory())), NameOf(c.kind)) << c.what;
  }
}

// The check fails closed: a read or seek that fails, or reads that end before the length the file reports,
// leave nothing known, never "not a cache". A failure at any call of the check gives Unknown; a read cut
// short at any call, or an unreadable sector at any table boundary, gives the clean answer (where what was
// read still decided it) or Unknown, and Unknown where the check must read the sector (the header, the
// names).
TEST(OutputGuard, AFaultWhileCheckingLeavesTheOutputUnknown) {
  for (const CacheBuilder& builder : {WithData(LargeExtraction()), LargeExtraction()}) {
    const std::vector<std::uint8_t> bytes = builder.Bytes();
    MemoryFile clean(bytes);
    const ExistingOutput answer = ClassifyExistingOutput(clean, SystemPageMemory());
    SCOPED_TRACE(NameOf(answer));
    for (std::size_t call = 0; call < clean.calls.size(); ++call) {
      for (const Fault fault : {Fault{Fault::Fail}, Fault{Fault::MoveNothing}, Fault{Fault::MoveShort, 100}}) {
        FaultyFile file(bytes);
        file.Schedule(call, fault);
        const ExistingOutput faulty = ClassifyExistingOutput(file, SystemPageMemory());
        if (fault.kind == Fault::Fail) {
          EXPECT_STREQ(NameOf(faulty), "unknown") << "call " << call << " " << fault.Describe();
        } else {
          EXPECT_TRUE(faulty == answer || faulty == ExistingOutput::Unknown) << "call " << call;
        }
      }
    }

    const std::uint64_t rows = builder.entries.size();
    const std::uint64_t names = 132 + 28 * rows + 8 * builder.extents.size();
    const std::uint64_t trail = RoundUpToSector(builder.Bytes().size()) - 512;  // inside the last table
    struct Stretch {
      const char* where;
      std::uint64_t at;
      bool mustBeRead;
    };
    for (const Stretch& s : {Stretch{"header", 0, true}, Stretch{"leadWords", 132, true},
                             Stretch{"entries", 132 + 4 * rows, false}, Stretch{"extents", names - 8, false},
                             Stretch{"names", names, true}, Stretch{"amid the names", names + 300000, true},
                             Stretch{"trailWords", trail, false}, Stretch{"data", bytes.size() - 512, false}}) {
      const std::uint64_t sector = s.at / SectorSize * SectorSize;
      UnreadableStretch file(bytes, sector, sector + SectorSize);
      const ExistingOutput faulty = ClassifyExistingOutput(file, SystemPageMemory());
      if (s.mustBeRead) {
        EXPECT_STREQ(NameOf(faulty), "unknown") << s.where;
      } else {
        EXPECT_TRUE(faulty == answer || faulty == ExistingOutput::Unknown) << s.where;
      }
    }
  }
}

}  // namespace
}  // namespace zentrel::hdr
