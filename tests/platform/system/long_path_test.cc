#include "platform/system/long_path.h"

#include <gtest/gtest.h>

namespace zentrel {
namespace {

// Full paths as GetFullPathNameW returns them, and what the system's file calls receive.
TEST(LongPath, FullPathsTakeTheExtendedLengthForm) {
  struct Case {
    std::u16string_view full;
    std::optional<std::u16string_view> extended;  // nothing: the path is passed as it was
  };
  int row = 0;
  for (const Case& c : {
           Case{u"C:\\Users\\me\\cache.zcache", u"\\\\?\\C:\\Users\\me\\cache.zcache"},
           Case{u"z:\\", u"\\\\?\\z:\\"},
           Case{u"\\\\server\\share\\dir\\cache.zcache", u"\\\\?\\UNC\\server\\share\\dir\\cache.zcache"},
           Case{u"C:\\東京\\\xD83D\xDE00.zcache", u"\\\\?\\C:\\東京\\\xD83D\xDE00.zcache"},
           // Already extended, or devices: the system takes them as they are.
           Case{u"\\\\?\\C:\\x", std::nullopt},
           Case{u"\\\\?\\UNC\\server\\share\\x", std::nullopt},
           Case{u"\\??\\C:\\x", std::nullopt},
           Case{u"\\\\.\\NUL", std::nullopt},
           Case{u"\\\\.\\pipe\\zentrel", std::nullopt},
           Case{u"\\\\.\\C:", std::nullopt},
           // Not a drive or UNC path: nothing the form could name.
           Case{u"NUL", std::nullopt},
           Case{u"C:", std::nullopt},
           Case{u"C:relative", std::nullopt},
           Case{u"1:\\x", std::nullopt},
           Case{u"\\rooted\\without\\drive", std::nullopt},
           Case{u"\\\\\\x", std::nullopt},
           Case{u"\\\\", std::nullopt},
           Case{u"", std::nullopt},
       }) {
    const std::optional<std::u16string> extended = ExtendedLengthForm(c.full);
    SCOPED_TRACE("row " + std::to_string(row++));
    ASSERT_EQ(extended.has_value(), c.extended.has_value());
    if (extended) {
      EXPECT_TRUE(*extended == *c.extended);
    }
  }
}

// A path the user gives in one of these forms must not be resolved first: resolution would turn "/" into
// "\", drop trailing dots and spaces, or take "..", where the form means every character as it is.
TEST(LongPath, VerbatimFormsAreRecognisedFromTheirPrefixAlone) {
  for (std::u16string_view verbatim : {u"\\\\?\\C:\\dir\\..\\x", u"\\??\\C:\\x", u"\\\\.\\pipe\\x", u"\\\\.\\NUL"}) {
    EXPECT_TRUE(IsVerbatimPath(verbatim));
  }
  for (std::u16string_view resolved : {u"C:\\x", u"\\\\server\\share", u"//?/C:/x", u"NUL", u"\\\\?", u""}) {
    EXPECT_FALSE(IsVerbatimPath(resolved));
  }
}

// A pipe's name is never opened just to be looked at: the open would be a client's connection.
TEST(LongPath, PipesAreKnownByTheirName) {
  for (std::u16string_view pipe :
       {u"\\\\.\\pipe\\feed", u"\\\\?\\PIPE\\feed", u"//./Pipe/feed", u"\\\\server\\pipe\\feed", u"\\??\\pipe\\feed"}) {
    EXPECT_TRUE(NamesAPipe(pipe));
  }
  for (std::u16string_view other : {u"\\\\.\\NUL", u"C:\\pipe\\feed", u"\\\\.\\pipes\\feed", u"\\\\.\\pipe",
                                    u"\\\\\\pipe\\feed", u"pipe\\feed", u""}) {
    EXPECT_FALSE(NamesAPipe(other));
  }
}

}  // namespace
}  // namespace zentrel
