#include "platform/system/staging_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zentrel {
namespace {

NativeString Native(const std::u16string& units) { return NativePath(units).native(); }

// The temporary file's name tells what it was to become, and fits the 255 units of a name whatever the
// output's: a long name is cut, never inside a character (a UTF-8 sequence on POSIX, a surrogate pair on
// Windows).
TEST(StagingName, SaysWhatItBecomesAndFitsAName) {
  EXPECT_EQ(StagingName(Native(u"zentrel.cache.hdr"), 0), Native(u".zentrel.cache.hdr.aaaaaa.tmp"));
  EXPECT_EQ(StagingName(Native(u"a"), 36 + 2 * 36 * 36), Native(u".a.abcaaa.tmp"));

  std::u16string emoji(121, u'x');
  for (int i = 0; i < 100; ++i) emoji += u"\U0001F600";
  for (const std::u16string& name : {std::u16string(300, u'x'), std::u16string(150, u'\u6771'), emoji}) {
    const NativeString original = Native(name);
    const NativeString staged = StagingName(original, 7);
    ASSERT_LE(staged.size(), 255u);
    constexpr std::size_t Added = 1 + 1 + 6 + 4;  // ".", ".", six letters, ".tmp"
    const NativeString kept = staged.substr(1, staged.size() - Added);
    EXPECT_EQ(kept, original.substr(0, kept.size()));
    EXPECT_GE(kept.size() + 4, std::min<std::size_t>(original.size(), 255u - Added)) << "cut no more than a character";
    const auto next = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<NativeChar>>(original[kept.size()]));
    if constexpr (sizeof(NativeChar) == 1) {
      EXPECT_NE(next & 0xC0, 0x80u) << "a UTF-8 sequence was cut";
    } else {
      EXPECT_FALSE(next >= 0xDC00 && next <= 0xDFFF) << "a surrogate pair was cut";
    }
  }
}

}  // namespace
}  // namespace zentrel
