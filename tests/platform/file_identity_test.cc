#include <gtest/gtest.h>

#include "platform/system/system_file.h"

namespace zentrel {
namespace {

// Two identities are the same file only when every part of the number matches and the number is one the
// system actually knew: a file system that reports 0 for every file must not make all its files one.
TEST(FileIdentity, SameFileOnlyForTheSameKnownNumber) {
  struct Case {
    const char* what;
    FileIdentity a, b;
    bool same;
  };
  for (const Case& c : {
           Case{"same volume and 64-bit number", {7, 42, 0}, {7, 42, 0}, true},
           Case{"same volume and 128-bit id", {7, 42, 9}, {7, 42, 9}, true},
           Case{"id only in its upper half", {7, 0, 9}, {7, 0, 9}, true},
           Case{"volume serial 0 is still a volume", {0, 42, 0}, {0, 42, 0}, true},
           Case{"another volume", {7, 42, 0}, {8, 42, 0}, false},
           Case{"another file", {7, 42, 0}, {7, 43, 0}, false},
           Case{"ids that differ in the upper half alone", {7, 42, 9}, {7, 42, 10}, false},
           Case{"both numbers unknown", {7, 0, 0}, {7, 0, 0}, false},
           Case{"one number unknown", {7, 0, 0}, {7, 42, 0}, false},
           Case{"nothing known at all", {}, {}, false},
       }) {
    EXPECT_EQ(c.a == c.b, c.same) << c.what;
    EXPECT_EQ(c.b == c.a, c.same) << c.what;
  }
}

// Windows says that it does not know a file's number with an id of all ones (FILE_INVALID_FILE_ID) as
// well as with 0; files with such ids are no more one file than files with 0 are.
TEST(FileIdentity, WindowsIdOfAllOnesIsUnknown) {
  constexpr std::uint64_t AllOnes = ~std::uint64_t{0};
  struct Case {
    const char* what;
    std::uint64_t lower, upper;
    bool known;
  };
  for (const Case& c : {
           Case{"a 64-bit file index", 42, 0, true},
           Case{"a 128-bit id", 42, 9, true},
           Case{"0", 0, 0, false},
           Case{"a 64-bit index of all ones", AllOnes, 0, false},
           Case{"a 128-bit id of all ones", AllOnes, AllOnes, false},
           Case{"all ones in the lower half of a 128-bit id", AllOnes, 9, true},
           Case{"all ones in the upper half alone", 42, AllOnes, true},
       }) {
    const FileIdentity identity = WindowsFileIdentity(7, c.lower, c.upper);
    EXPECT_EQ(identity.Known(), c.known) << c.what;
    EXPECT_EQ(identity == WindowsFileIdentity(7, c.lower, c.upper), c.known) << c.what;
  }
}

}  // namespace
}  // namespace zentrel
