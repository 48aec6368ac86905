#include "platform/system/system_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/system/system_staged_output.h"
#include "tests/support/temp_dir.h"

namespace zentrel {
namespace {

using testing::ReadBytes;
using testing::TempDir;

// The contract the store builds on, on the system's real files: transfers at the current position, a
// short read at the end of the file, the end itself as a success with nothing moved, and positions past
// 4 GiB (Windows takes an offset's two halves separately).
TEST(SystemFile, TransfersAtTheCurrentPosition) {
  TempDir dir;
  const auto path = dir / "file.bin";
  std::vector<std::uint8_t> bytes(700);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
  testing::WriteBytes(path, {});
  const auto staged = SystemStagedOutput::Open(path);
  ASSERT_TRUE(staged);
  OpenFile* file = staged->existing();
  ASSERT_TRUE(file);
  std::uint32_t moved = 0;
  ASSERT_TRUE(file->Write(bytes.data(), 700, moved));
  EXPECT_EQ(moved, 700u);
  EXPECT_EQ(file->SizeHint(), 700u);
  EXPECT_TRUE(file->IsRegular());  // so its reads may be read ahead

  std::vector<std::uint8_t> back(1024, 0xEE);
  ASSERT_TRUE(file->Seek(512));
  ASSERT_TRUE(file->Read(back.data(), 1024, moved));
  ASSERT_EQ(moved, 188u);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 188, bytes.begin() + 512));
  EXPECT_EQ(back[188], 0xEE);
  ASSERT_TRUE(file->Read(back.data(), 512, moved));
  EXPECT_EQ(moved, 0u);

  ASSERT_TRUE(file->Seek((std::uint64_t{1} << 32) + 512));
  ASSERT_TRUE(file->Read(back.data(), 512, moved));
  EXPECT_EQ(moved, 0u);

  EXPECT_TRUE(file->Flush());
  EXPECT_EQ(file->Identity(), SystemFile::OpenForReading(path)->Identity());
  EXPECT_TRUE(file->Close());
  staged->Abandon();
  EXPECT_EQ(ReadBytes(path), bytes);
}

// An output is opened without losing a byte, so that it can still be refused. Its length is set without
// moving the position, shorter as longer.
TEST(SystemFile, OutputKeepsItsBytesUntilWrittenOverAndTakesTheLengthSet) {
  TempDir dir;
  const auto path = dir / "out.bin";
  testing::WriteBytes(path, std::vector<std::uint8_t>(1000, 0x5A));
  const auto staged = SystemStagedOutput::Open(path);
  ASSERT_TRUE(staged);
  OpenFile* existing = staged->existing();
  ASSERT_TRUE(existing);
  EXPECT_EQ(existing->SizeHint(), 1000u);
  std::uint8_t first = 0;
  std::uint32_t moved = 0;
  ASSERT_TRUE(existing->Read(&first, 1, moved));
  ASSERT_TRUE(existing->SetLength(3));
  EXPECT_EQ(existing->SizeHint(), 3u);
  ASSERT_TRUE(existing->Write(&first, 1, moved));  // at offset 1: the position stayed
  ASSERT_TRUE(existing->SetLength(5));
  EXPECT_TRUE(existing->Close());
  EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{0x5A, 0x5A, 0x5A, 0, 0}));
}

}  // namespace
}  // namespace zentrel
