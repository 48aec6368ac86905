// The system's staged output on real files: a new file written beside the output takes its place in one
// step, links are written where they lead, the old file's permissions are kept, and a path that changed
// while the file was written is left as it now is.
#include "platform/system/system_staged_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::vector<std::uint8_t> New = {'n', 'e', 'w'};
const std::vector<std::uint8_t> Old(5000, 'o');
const std::vector<std::uint8_t> Other = {'o', 't', 'h', 'e', 'r'};

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

bool WriteNew(File& file) {
  std::uint32_t moved = 0;
  return file.Write(New.data(), static_cast<std::uint32_t>(New.size()), moved) && moved == New.size();
}

TEST(SystemStagedOutput, TheNewFileTakesThePathsPlaceWhole) {
  TempDir dir;
  const fs::path out = dir / "out.hdr";
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over an existing file" : "a new output");
    if (existed) WriteBytes(out, Old);
    const auto staged = SystemStagedOutput::Open(out);
    ASSERT_TRUE(staged);
    EXPECT_EQ(staged->existing() != nullptr, existed);
    File* file = staged->Start();
    ASSERT_TRUE(file);
    EXPECT_FALSE(staged->inPlace());
    ASSERT_TRUE(WriteNew(*file));
    // Until it is placed, the path holds what it held, and the new file stands beside it.
    EXPECT_EQ(fs::exists(out), existed);
    ASSERT_EQ(Names(dir.path()).size(), existed ? 2u : 1u);
    const std::string temporary = *Names(dir.path()).begin();
    EXPECT_TRUE(temporary.starts_with(".out.hdr.") && temporary.ends_with(".tmp")) << temporary;
    EXPECT_EQ(staged->Place(), PlaceOutcome::Placed) << staged->LastError();
    EXPECT_EQ(ReadBytes(out), New);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"out.hdr"});
  }
  // Given up, the temporary file goes and the output stays as it was.
  const auto abandoned = SystemStagedOutput::Open(out);
  ASSERT_TRUE(abandoned && abandoned->Start());
  abandoned->Abandon();
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"out.hdr"});
  EXPECT_EQ(ReadBytes(out), New);
}

// A new output never replaces a file that appeared at its path meanwhile; an existing one is replaced only
// while the path still holds the file that was checked.
TEST(SystemStagedOutput, APathThatChangedMeanwhileKeepsWhatItHoldsNow) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "an existing output replaced by another file" : "a file appears at a new output");
    TempDir dir;
    const fs::path out = dir / "out.hdr";
    if (existed) WriteBytes(out, Old);
    const auto staged = SystemStagedOutput::Open(out);
    ASSERT_TRUE(staged);
    File* file = staged->Start();
    ASSERT_TRUE(file && WriteNew(*file));
    WriteBytes(dir / "other", Other);
#ifdef _WIN32
    // Held, the checked file cannot be replaced by another program, nor removed.
    const bool replaced = ::MoveFileExW((dir / "other").c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (existed) {
      EXPECT_FALSE(replaced) << "the held output was replaced";
      EXPECT_EQ(staged->Place(), PlaceOutcome::Placed);
      EXPECT_EQ(ReadBytes(out), New);
      continue;
    }
    ASSERT_TRUE(replaced);
#else
    fs::rename(dir / "other", out);
#endif
    EXPECT_EQ(staged->Place(), PlaceOutcome::Changed);
    EXPECT_EQ(ReadBytes(out), Other);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"out.hdr"});
  }
}

#ifndef _WIN32
// The new file is made where a link leads, and the link stays; it keeps the old file's mode.
TEST(SystemStagedOutput, ALinkIsWrittenWhereItLeadsAndTheModeIsKept) {
  TempDir dir;
  fs::create_directory(dir / "elsewhere");
  const fs::path real = dir / "elsewhere" / "real.hdr";
  WriteBytes(real, Old);
  ::chmod(real.c_str(), 0640);
  fs::create_symlink(real, dir / "out.hdr");
  const auto staged = SystemStagedOutput::Open(dir / "out.hdr");
  ASSERT_TRUE(staged);
  File* file = staged->Start();
  ASSERT_TRUE(file && WriteNew(*file));
  EXPECT_EQ(Names(dir / "elsewhere").size(), 2u) << "the temporary file is beside the file the link leads to";
  ASSERT_EQ(staged->Place(), PlaceOutcome::Placed);
  EXPECT_TRUE(fs::is_symlink(dir / "out.hdr"));
  EXPECT_EQ(ReadBytes(real), New);
  struct stat status {};
  ASSERT_EQ(::stat(real.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir / "elsewhere"), std::set<std::string>{"real.hdr"});
}

// A link that leads nowhere is no output: nothing is made at its far end.
TEST(SystemStagedOutput, ALinkThatLeadsNowhereIsNoOutput) {
  TempDir dir;
  fs::create_symlink(dir / "missing.hdr", dir / "out.hdr");
  EXPECT_FALSE(SystemStagedOutput::Open(dir / "out.hdr"));
  EXPECT_FALSE(fs::exists(dir / "missing.hdr"));
}
#endif

}  // namespace
}  // namespace zentrel
