#include "index/output_guard.h"

#include <gtest/gtest.h>

#include <algorithm>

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

const char* NameOf(const ExistingOutput& existing) {
  switch (existing.kind) {
    case ExistingOutput::Kind::EarlierExtraction:
      return "an earlier extraction";
    case ExistingOutput::Kind::ThisSaveInterrupted:
      return "this save, interrupted";
    case ExistingOutput::Kind::Cache:
      return "a cache";
    case ExistingOutput::Kind::CutCache:
      return "a cut cache";
    case ExistingOutput::Kind::OtherVersion:
      return "another version of the family";
    case ExistingOutput::Kind::InterruptedSave:
      return "another save, interrupted";
    case ExistingOutput::Kind::OtherFile:
      return "another file";
    case ExistingOutput::Kind::Unknown:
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

// A cache holds more than its index padded to a sector; an extracted index holds exactly that. Whatever
// begins with a header of the family (its version's upper half 1) is told for what it is, and only what
// has no such header is another file; a file whose length is unknown cannot be told from a cache.
TEST(OutputGuard, TellsEveryKindOfTheIndexFamilyFromOtherFiles) {
  CacheBuilder shortHeader = SampleCache();
  shortHeader.version = IndexVersionShort;
  shortHeader.shortHeader = true;
  CacheBuilder later = SampleCache();
  later.version = 0x10018;
  CacheBuilder laterExtraction = testing::SavedSampleCache();
  laterExtraction.version = 0x1FFFF;
  CacheBuilder otherFamily = SampleCache();
  otherFamily.version = 0x20000;
  CacheBuilder cut = SampleCache();
  cut.entryCountOverride = 1000;
  std::vector<std::uint8_t> cutCopy = LargeExtraction().Bytes();
  cutCopy.resize(cutCopy.size() / 2);
  CacheBuilder flagged = testing::SavedSampleCache();
  flagged.flags = FlagSaveInProgress;
  const std::string text = "Dear diary, today I dropped two files onto a program.\n";
  const std::vector<std::uint8_t> headerStart = {0x17, 0x00, 0x01, 0x00, 0x01};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool reportsSize;
    ExistingOutput::Kind kind;
  };
  for (const Case& c :
       {Case{"a cache", SampleCache().Bytes(), true, ExistingOutput::Kind::Cache},
        Case{"a short-header cache", shortHeader.Bytes(), true, ExistingOutput::Kind::Cache},
        Case{"a large cache", WithData(LargeExtraction()).Bytes(), true, ExistingOutput::Kind::Cache},
        Case{"an extracted index", testing::SavedSampleCache().Bytes(), true, ExistingOutput::Kind::EarlierExtraction},
        Case{"a large extracted index", LargeExtraction().Bytes(), true, ExistingOutput::Kind::EarlierExtraction},
        Case{"a cache of a later version", later.Bytes(), true, ExistingOutput::Kind::OtherVersion},
        Case{"an extraction of the last version of the family", laterExtraction.Bytes(), true,
             ExistingOutput::Kind::OtherVersion},
        Case{"a cache whose index does not fit it", cut.Bytes(), true, ExistingOutput::Kind::CutCache},
        Case{"half a copy of a large index", cutCopy, true, ExistingOutput::Kind::CutCache},
        Case{"the first bytes of a header", headerStart, true, ExistingOutput::Kind::CutCache},
        Case{"an index whose save did not finish", flagged.Bytes(), true, ExistingOutput::Kind::InterruptedSave},
        Case{"an index of another family", otherFamily.Bytes(), true, ExistingOutput::Kind::OtherFile},
        Case{"a text document", {text.begin(), text.end()}, true, ExistingOutput::Kind::OtherFile},
        Case{"three bytes", {0x17, 0x00, 0x01}, true, ExistingOutput::Kind::OtherFile},
        Case{"an empty file", {}, true, ExistingOutput::Kind::OtherFile},
        Case{"a file of unknown length", SampleCache().Bytes(), false, ExistingOutput::Kind::Unknown}}) {
    MemoryFile file(c.bytes);
    file.reportsSize = c.reportsSize;
    EXPECT_STREQ(NameOf(ClassifyExistingOutput(file, SystemPageMemory())), NameOf({c.kind})) << c.what;
  }
}

// A flagged file is this save's own leftover only when its first sector is exactly the one that this save
// writes first: the same cache, the same count of saves.
TEST(OutputGuard, KnowsTheLeftoverOfThisSaveByItsFirstSector) {
  CacheIndex index;
  MemoryFile cache(SampleCache().Bytes());
  ASSERT_TRUE(index.Load(cache, SystemPageMemory()));
  ASSERT_TRUE(index.PrepareSave());
  FirstSector first;
  ASSERT_TRUE(index.FirstSectorOfSave(SystemPageMemory(), first));
  // What the save's first step writes over a longer file, and the same from a cache saved once more.
  std::vector<std::uint8_t> leftover(first.begin(), first.end());
  leftover.resize(4096, 0xC5);
  std::vector<std::uint8_t> another = leftover;
  another[header_offset::SaveCount] ^= 1;
  for (const auto& [bytes, kind] : {std::pair{leftover, ExistingOutput::Kind::ThisSaveInterrupted},
                                    std::pair{another, ExistingOutput::Kind::InterruptedSave}}) {
    MemoryFile file(bytes);
    EXPECT_STREQ(NameOf(ClassifyExistingOutput(file, SystemPageMemory(), &first)), NameOf({kind}));
    MemoryFile unasked(bytes);
    EXPECT_STREQ(NameOf(ClassifyExistingOutput(unasked, SystemPageMemory())), "another save, interrupted");
  }
  // And the save's own first write is those bytes.
  MemoryFile written;
  ASSERT_TRUE(index.WritePrepared(written, SystemPageMemory()));
  const auto firstWrite = std::find_if(written.calls.begin(), written.calls.end(), [](const testing::FileCall& call) {
    return call.kind == testing::FileCall::Write;
  });
  ASSERT_NE(firstWrite, written.calls.end());
  EXPECT_EQ(firstWrite->count, SectorSize);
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
          EXPECT_TRUE(faulty == answer || faulty.kind == ExistingOutput::Kind::Unknown) << "call " << call;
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
        EXPECT_TRUE(faulty == answer || faulty.kind == ExistingOutput::Kind::Unknown) << s.where;
      }
    }
  }
}

}  // namespace
}  // namespace zentrel::hdr
