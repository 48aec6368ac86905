#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/output_directory.h"
#include "tests/support/faulty_file.h"
#include "tests/support/temp_dir.h"
#include "unpack/data_copier.h"
#include "unpack/entry_writer.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::Fault;
using testing::FaultyFile;
using testing::ReadBytes;
using testing::TempDir;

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

// An entry whose data cannot be read whole leaves no file that looks complete: the cache's read fails, or
// the cache ends early (which a cache of unknown length can only show by its reads), in any of its pieces.
TEST(EntryWriter, DataThatCannotBeReadWholeLeavesNoFile) {
  constexpr std::uint32_t Length = 3 * DataCopier::PieceBytes + 100;
  const std::vector<std::uint8_t> cache = Pattern(Length + 4096);
  struct Case {
    std::size_t call;  // the cache's calls: 0 the seek, then one read a piece
    Fault fault;
    std::string_view reason;
  };
  for (const Case& c : {Case{0, {Fault::Fail}, "its data cannot be read from the cache"},
                        Case{1, {Fault::Fail}, "its data cannot be read from the cache"},
                        Case{3, {Fault::Fail}, "its data cannot be read from the cache"},
                        Case{2, {Fault::MoveNothing}, "the file ended before its data did"},
                        Case{4, {Fault::MoveShort, 99}, "the file ended before its data did"}}) {
    TempDir dir;
    bool created = false;
    PlaceProblem problem = PlaceProblem::None;
    const std::unique_ptr<OutputDirectory> root = OutputDirectory::OpenOrCreate(dir / "out", created, problem);
    ASSERT_TRUE(root);
    FaultyFile file(cache);
    file.wholeSectors = false;  // entry data lies anywhere in the cache
    file.Schedule(c.call, c.fault);
    ProgressLine progress(false, 1, Length);
    DataCopier copier(file, progress);
    EntryWriter writer(*root, ExistingFiles::Report, std::nullopt, copier);
    const EntryOutcome outcome = writer.Write(Plan(4096, Length), u"folder/entry.bin");
    EXPECT_EQ(outcome.status, EntryStatus::Failed) << c.call;
    EXPECT_EQ(outcome.reason, c.reason) << c.call;
    EXPECT_FALSE(fs::exists(dir / "out" / "folder" / "entry.bin")) << c.call;

    // The same writer goes on with the next entry as if nothing had happened.
    EXPECT_EQ(writer.Write(Plan(4096 + 10, 5000), u"folder/next.bin").status, EntryStatus::Written);
    EXPECT_EQ(ReadBytes(dir / "out" / "folder" / "next.bin"),
              std::vector<std::uint8_t>(cache.begin() + 4106, cache.begin() + 9106));
  }
}

}  // namespace
}  // namespace zentrel
