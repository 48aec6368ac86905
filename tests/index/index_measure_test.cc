// The measure of where an index ends, held against the loader's own account of the same files: it must
// give Load's answer without keeping the tables, reading only what decides it.
#include "index/index_measure.h"

#include <gtest/gtest.h>

#include "index/cache_index.h"
#include "index/format.h"
#include "tests/support/cache_builder.h"
#include "tests/support/memory_file.h"

namespace zentrel {
namespace {

using testing::CacheBuilder;
using testing::CountingPages;
using testing::FileCall;
using testing::MemoryFile;

// What Load says of the same bytes, in the measure's terms.
StoredIndexLength LoadersAccount(const std::vector<std::uint8_t>& bytes, bool reportsSize) {
  MemoryFile file(bytes);
  file.reportsSize = reportsSize;
  CacheIndex index;
  LoadProblem problem;
  if (!index.Load(file, problem, SystemPageMemory())) {
    if (problem.kind == LoadProblem::Kind::UnknownVersion)
      return {.outcome = StoredIndexLength::Outcome::UnknownVersion, .bytes = 132};
    EXPECT_EQ(problem.kind, LoadProblem::Kind::EndOfFile);
    return {.outcome = StoredIndexLength::Outcome::EndsBeyondTheFile};
  }
  return {.outcome = StoredIndexLength::Outcome::Measured, .bytes = index.StoredBytes()};
}

void ExpectSameAsLoad(const std::vector<std::uint8_t>& bytes, const std::string& what) {
  for (const bool reportsSize : {true, false}) {
    SCOPED_TRACE(what + (reportsSize ? ", length reported" : ", length unknown"));
    MemoryFile file(bytes);
    file.reportsSize = reportsSize;
    CountingPages pages;
    const StoredIndexLength measured = MeasureStoredIndex(file, pages);
    const StoredIndexLength loaded = LoadersAccount(bytes, reportsSize);
    EXPECT_EQ(measured.outcome, loaded.outcome);
    if (loaded.outcome != StoredIndexLength::Outcome::EndsBeyondTheFile) {
      EXPECT_EQ(measured.bytes, loaded.bytes);
    }
    EXPECT_EQ(pages.obtained, 1);
    EXPECT_EQ(pages.givenBack, 1);
  }
}

CacheBuilder ShortHeader(CacheBuilder cache) {
  cache.version = IndexVersionShort;
  cache.shortHeader = true;
  return cache;
}

// Where to cut an index of `end` bytes: at sector boundaries throughout (about 64 of them in a large index),
// and in its last sectors at every byte (every 97th in a large index, to keep the test quick).
std::vector<std::size_t> CutsOf(std::size_t end) {
  std::vector<std::size_t> cuts;
  const std::size_t sectorStep = std::max<std::size_t>(1, end / 64 / 512) * 512;
  for (std::size_t cut = 0; cut < end; cut += sectorStep) cuts.push_back(cut);
  const std::size_t byteStep = end < 100000 ? 1 : 97;
  for (std::size_t cut = end > 1100 ? end - 1100 : 0; cut < end; cut += byteStep) cuts.push_back(cut);
  return cuts;
}

// Every kind of index, whole and cut in its last sectors and at sectors before them:
// where Load reads an index, the measure finds it ending where Load's does, and where Load finds the file
// ending first, so does the measure.
TEST(IndexMeasure, GivesLoadsAnswerForEveryIndexWholeOrCut) {
  CacheBuilder unknown = testing::SampleCache();
  unknown.version = 0x20000;
  CacheBuilder noEntries;
  CacheBuilder emptyNames = testing::ManyEntries(3);
  for (testing::BuilderEntry& entry : emptyNames.entries) entry.name.clear();
  CacheBuilder longNames = testing::IndexOfSize(132 + 7 * (32 + 2 + 2 * 65535) + 8 * 3, 65535);
  struct Case {
    const char* what;
    CacheBuilder cache;
  };
  const Case cases[] = {
      {"the sample", testing::SampleCache()},
      {"a short header", ShortHeader(testing::SampleCache())},
      {"an unknown version", unknown},
      {"no rows", noEntries},
      {"names of no units", emptyNames},
      {"names of 65,535 units", longNames},
      {"several buffers", testing::IndexOfSize(2 * 524288 + 1000, 22)},
      {"a short header over several buffers", ShortHeader(testing::IndexOfSize(2 * 524288 + 1000, 22))},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = c.cache.Bytes();
    ExpectSameAsLoad(bytes, c.what);
    bytes.resize(bytes.size() + 1500, 0xC5);  // a cache's data after the index
    ExpectSameAsLoad(bytes, std::string(c.what) + " with data");
    for (const std::size_t cut : CutsOf(c.cache.Bytes().size())) {
      ExpectSameAsLoad({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)},
                       std::string(c.what) + " cut to " + std::to_string(cut));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Of a large index, only the header and the names are read, a whole buffer at a time: the fixed-size tables
// are passed with a seek, and the last table is not read.
TEST(IndexMeasure, ReadsOnlyTheHeaderAndTheNames) {
  const CacheBuilder cache = testing::IndexOfSize(132 + 53000 * 78 + 8 * 4, 22);
  std::vector<std::uint8_t> bytes = cache.Bytes();
  const std::uint64_t indexEnd = bytes.size();
  bytes.resize(bytes.size() + 4 * 524288, 0xC5);
  MemoryFile file(bytes);
  const StoredIndexLength measured = MeasureStoredIndex(file, SystemPageMemory());
  ASSERT_EQ(measured.outcome, StoredIndexLength::Outcome::Measured);
  EXPECT_EQ(measured.bytes, indexEnd);

  const std::uint64_t rows = cache.entries.size();
  const std::uint64_t namesStart = 132 + 28 * rows + 8 * cache.extents.size();
  const std::uint64_t namesEnd = indexEnd - 4 * rows;
  std::uint64_t read = 0;
  for (const FileCall& call : file.calls) {
    if (call.kind == FileCall::Read) read += call.moved;
  }
  EXPECT_EQ(file.CountCalls(FileCall::Seek), 1u);
  EXPECT_LE(read, SectorSize + (namesEnd - namesStart) + 524288);
  EXPECT_LE(file.CountCalls(FileCall::Read), 1 + (namesEnd - namesStart) / 524288 + 2);
}

}  // namespace
}  // namespace zentrel
