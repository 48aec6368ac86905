#include "platform/system_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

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
  const auto file = SystemFile::CreateForReadWrite(path);
  ASSERT_TRUE(file);
  std::uint32_t moved = 0;
  ASSERT_TRUE(file->Write(bytes.data(), 700, moved));
  EXPECT_EQ(moved, 700u);
  EXPECT_EQ(file->SizeHint(), 700u);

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

  EXPECT_EQ(file->Identity(), IdentifyExistingFile(path));
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(ReadBytes(path), bytes);
}

}  // namespace
}  // namespace zentrel
