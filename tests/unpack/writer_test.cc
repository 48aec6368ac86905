#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/system/output_directory.h"
#include "tests/support/faulty_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_environment.h"
#include "unpack/data_copier.h"
#include "unpack/entry_writer.h"
#include "unpack/name_claims.h"

namespace zentrel::unpack {
namespace {

namespace fs = std::filesystem;
using testing::Fault;
using testing::FaultyFile;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::vector<std::uint8_t> Pattern(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 300);
  return bytes;
}

PlannedEntry Plan(std::uint64_t offset, std::uint32_t length) {
  PlannedEntry plan;
  plan.offset = offset;
  plan.byteLength = length;
  return plan;
}

// Names in a folder, links and all, for what an entry left behind.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

constexpr std::uint32_t Length = 3 * DataCopier::PieceBytes + 100;

// Faults of the cache's reads while an entry's data is copied: the cache's calls are 0 the seek, then one
// read a piece. A cache of unknown length can only show that it ends early by its reads.
struct ReadFaultCase {
  std::size_t call;
  Fault fault;
  std::string_view reason;
};
constexpr ReadFaultCase ReadFaults[] = {{0, {Fault::Fail}, "its data cannot be read from the cache"},
                                        {1, {Fault::Fail}, "its data cannot be read from the cache"},
                                        {3, {Fault::Fail}, "its data cannot be read from the cache"},
                                        {2, {Fault::MoveNothing}, "the file ended before its data did"},
                                        {4, {Fault::MoveShort, 99}, "the file ended before its data did"}};

// An output folder and a writer for it that copies out of `cache` (faults scheduled by the test).
struct Extraction {
  explicit Extraction(ExistingFiles existing, const std::vector<std::uint8_t>& bytes, NameClaims* claims = nullptr)
      : cache(bytes) {
    cache.wholeSectors = false;  // entry data lies anywhere in the cache
    bool created = false;
    PlaceProblem problem = PlaceProblem::None;
    root = SystemOutputFolder::OpenOrCreate(dir / "out", created, problem);
    writer = std::make_unique<EntryWriter>(*root, existing, std::nullopt, copier, claims);
  }
  TempDir dir;
  FaultyFile cache;
  testing::TestConsole console;  // standard error is no terminal: no progress line
  ProgressLine progress{console, 1, Length, true};
  DataCopier copier{cache, progress};
  std::unique_ptr<SystemOutputFolder> root;
  std::unique_ptr<EntryWriter> writer;
};

std::u16string otherPath;  // where an entry went instead, when it took another name

// An entry whose data cannot be read whole leaves no file that looks complete, in any of its pieces.
TEST(EntryWriter, DataThatCannotBeReadWholeLeavesNoFile) {
  const std::vector<std::uint8_t> cache = Pattern(Length + 4096);
  for (const ReadFaultCase& c : ReadFaults) {
    Extraction extraction(ExistingFiles::Report, cache);
    ASSERT_TRUE(extraction.root);
    extraction.cache.Schedule(c.call, c.fault);
    PlannedEntry plan = Plan(4096, Length);
    const EntryOutcome outcome = extraction.writer->Write(0, plan, u"folder/entry.bin", otherPath);
    EXPECT_EQ(outcome.status, EntryStatus::Failed) << c.call;
    EXPECT_EQ(outcome.reason, c.reason) << c.call;
    EXPECT_EQ(NamesIn(extraction.dir / "out" / "folder"), std::set<std::string>{}) << c.call;

    // The same writer goes on with the next entry as if nothing had happened.
    PlannedEntry next = Plan(4096 + 10, 5000);
    EXPECT_EQ(extraction.writer->Write(0, next, u"folder/next.bin", otherPath).status, EntryStatus::Written);
    EXPECT_EQ(ReadBytes(extraction.dir / "out" / "folder" / "next.bin"),
              std::vector<std::uint8_t>(cache.begin() + 4106, cache.begin() + 9106));
  }
}

// A read takes in the megabyte ahead, which holds the data of the next small entries too: when it fails
// (a bad sector under one of them), the entry's own bytes are read again alone, so that only the entry
// whose data is unreadable fails. Calls: 0 the seek, 1 the read ahead over both entries; 2 and 3 the
// first entry's bytes alone; 4 the read through the gap to the second, 5 and 6 its bytes alone.
TEST(EntryWriter, ReadAheadThatFailsFailsOnlyTheEntryWhoseDataIsUnreadable) {
  const std::vector<std::uint8_t> cache = Pattern(3 * 4096);
  Extraction extraction(ExistingFiles::Report, cache);
  ASSERT_TRUE(extraction.root);
  for (const std::size_t call : {1, 4, 6}) extraction.cache.Schedule(call, {Fault::Fail});
  PlannedEntry first = Plan(0, 100);
  EXPECT_EQ(extraction.writer->Write(0, first, u"first.bin", otherPath).status, EntryStatus::Written);
  EXPECT_EQ(ReadBytes(extraction.dir / "out" / "first.bin"),
            std::vector<std::uint8_t>(cache.begin(), cache.begin() + 100));
  PlannedEntry second = Plan(4096, 100);
  const EntryOutcome outcome = extraction.writer->Write(0, second, u"second.bin", otherPath);
  EXPECT_EQ(outcome.status, EntryStatus::Failed);
  EXPECT_EQ(outcome.reason, "its data cannot be read from the cache");
  EXPECT_EQ(NamesIn(extraction.dir / "out"), std::set<std::string>{"first.bin"});
}

// Entries that share their bytes (-t of a cache whose entries overlap, in the order of their data): each
// byte of the file is read once, however many entries cover it, and an entry that reaches past what the
// earlier ones read has only the rest read. Data copied to a destination is still read for each entry.
TEST(DataCopier, EntriesOnlyReadShareTheirBytesRead) {
  constexpr std::uint32_t Mib = DataCopier::PieceBytes;
  const std::vector<std::uint8_t> bytes = Pattern(8 * Mib + 100);
  struct Span {
    std::uint64_t offset;
    std::uint32_t length;
  };
  std::vector<Span> spans;
  for (int i = 0; i < 200; ++i) spans.push_back({0, 8 * Mib});                         // the same 8 MiB, as many times
  for (std::uint32_t k = 0; k < 10; ++k) spans.push_back({k * Mib / 2, 3 * Mib + 7});  // staggered, overlapping
  spans.push_back({8 * Mib, 100});
  const auto readBytes = [](const FaultyFile& file) {
    std::uint64_t moved = 0;
    for (const testing::FileCall& call : file.calls) moved += call.kind == testing::FileCall::Read ? call.moved : 0;
    return moved;
  };
  testing::TestConsole console;
  for (const bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "copied to a file" : "only read");
    FaultyFile cache(bytes);
    cache.wholeSectors = false;
    ProgressLine progress{console, spans.size(), 0, true};
    DataCopier copier(cache, progress);
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.offset < b.offset; });
    for (const Span& span : spans) {
      testing::MemoryFile destination;
      destination.wholeSectors = false;
      ASSERT_EQ(copier.Copy(span.offset, span.length, toFile ? &destination : nullptr), DataCopier::Result::Copied);
      if (toFile) {
        EXPECT_EQ(destination.bytes,
                  std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(span.offset),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(span.offset + span.length)));
      }
    }
    if (toFile) {
      EXPECT_GT(readBytes(cache), 200u * 8 * Mib);
    } else {
      EXPECT_LE(readBytes(cache), bytes.size());
    }
  }

  // A stretch that could not be read is not taken as read: an entry over it reads it again, and fails.
  FaultyFile cache(bytes);
  cache.wholeSectors = false;
  ProgressLine progress{console, 2, 0, true};
  DataCopier copier(cache, progress);
  ASSERT_EQ(copier.Copy(0, Mib, nullptr), DataCopier::Result::Copied);
  cache.Schedule(cache.calls.size(), {Fault::Fail});  // the read of the second megabyte
  EXPECT_EQ(copier.Copy(0, 2 * Mib, nullptr), DataCopier::Result::ReadFailed);
  const std::uint64_t before = readBytes(cache);
  EXPECT_EQ(copier.Copy(Mib / 2, 2 * Mib, nullptr), DataCopier::Result::Copied);
  EXPECT_GE(readBytes(cache) - before, 3 * Mib / 2);  // all from the first megabyte's end on
}

// -o writes the new file beside the old one and swaps it in only once it is whole: a copy that fails
// anywhere keeps the old file, and leaves nothing else behind.
TEST(EntryWriter, ReplacementThatFailsKeepsTheOldFile) {
  const std::vector<std::uint8_t> cache = Pattern(Length + 4096);
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  for (const ReadFaultCase& c : ReadFaults) {
    Extraction extraction(ExistingFiles::Overwrite, cache);
    ASSERT_TRUE(extraction.root);
    const fs::path file = extraction.dir / "out" / "entry.bin";
    WriteBytes(file, old);
    extraction.cache.Schedule(c.call, c.fault);
    PlannedEntry plan = Plan(4096, Length);
    const EntryOutcome outcome = extraction.writer->Write(0, plan, u"entry.bin", otherPath);
    EXPECT_EQ(outcome.status, EntryStatus::Failed) << c.call;
    EXPECT_EQ(outcome.reason, c.reason) << c.call;
    EXPECT_EQ(ReadBytes(file), old) << c.call;
    EXPECT_EQ(NamesIn(extraction.dir / "out"), std::set<std::string>{"entry.bin"}) << c.call;
  }
  // Written whole, the new file takes the old one's place.
  Extraction extraction(ExistingFiles::Overwrite, cache);
  WriteBytes(extraction.dir / "out" / "entry.bin", old);
  PlannedEntry plan = Plan(10, 5000);
  EXPECT_EQ(extraction.writer->Write(0, plan, u"entry.bin", otherPath).status, EntryStatus::Written);
  EXPECT_TRUE(extraction.writer->Holding());
  extraction.writer->Settle();
  EXPECT_TRUE(extraction.writer->TakeFailures().empty());
  EXPECT_EQ(ReadBytes(extraction.dir / "out" / "entry.bin"),
            std::vector<std::uint8_t>(cache.begin() + 10, cache.begin() + 5010));
  EXPECT_EQ(NamesIn(extraction.dir / "out"), std::set<std::string>{"entry.bin"});
}

// A file system may take a name as one that this run wrote, though the claims told the two apart (case
// folded otherwise): the entry then takes the next free name rather than being left out, whatever -o or
// -n say, and never replaces the other entry's file. Writing one path twice stands for that here.
// With -o over an earlier file, the first entry's replacement is still held when the second meets the old
// file: the second waits for it to take its place, and then takes the next name.
TEST(EntryWriter, NameThatMeetsAFileOfThisRunTakesTheNextSuffix) {
  const std::vector<std::uint8_t> cache = Pattern(8192);
  for (const bool earlier : {false, true}) {
    for (const ExistingFiles existing : {ExistingFiles::Report, ExistingFiles::Keep, ExistingFiles::Overwrite}) {
      if (earlier && existing != ExistingFiles::Overwrite) continue;
      NameClaims claims(nullptr);
      bool renamed = false;
      claims.Claim({u"folder", u"notes.md"}, renamed);
      claims.Claim({u"folder", u"notes (2).md"}, renamed);  // taken by another entry of the run
      Extraction extraction(existing, cache, &claims);
      if (earlier) {
        fs::create_directories(extraction.dir / "out" / "folder");
        WriteBytes(extraction.dir / "out" / "folder" / "notes.md", {'o', 'l', 'd'});
      }
      PlannedEntry first = Plan(0, 100);
      ASSERT_EQ(extraction.writer->Write(0, first, u"folder/notes.md", otherPath).status, EntryStatus::Written);
      EXPECT_TRUE(otherPath.empty());
      PlannedEntry second = Plan(100, 200);
      EXPECT_EQ(extraction.writer->Write(0, second, u"folder/notes.md", otherPath).status, EntryStatus::Written);
      EXPECT_EQ(std::string(otherPath.begin(), otherPath.end()), "folder/notes (3).md");
      extraction.writer->Settle();
      EXPECT_TRUE(extraction.writer->TakeFailures().empty());
      const fs::path folder = extraction.dir / "out" / "folder";
      EXPECT_EQ(ReadBytes(folder / "notes.md"), std::vector<std::uint8_t>(cache.begin(), cache.begin() + 100));
      EXPECT_EQ(ReadBytes(folder / "notes (3).md"),
                std::vector<std::uint8_t>(cache.begin() + 100, cache.begin() + 300));
      EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"notes.md", "notes (3).md"}));
    }
  }
}

}  // namespace
}  // namespace zentrel::unpack
