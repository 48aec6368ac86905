// Which bytes of a POSIX path are printed as they are and which as \xNN: the well-formed UTF-8 sequences
// and everything else.
#include "platform/utf8_sequence.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/path_text.h"
#include "platform/utf8.h"

namespace zentrel {
namespace {

TEST(Utf8Sequence, LengthOfEachWellFormedSequenceAndZeroForTheRest) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t length;
  };
  const Case cases[] = {
      {"ASCII", "a", 1},
      {"NUL", std::string(1, '\0'), 1},
      {"last one-byte form", "\x7F", 1},
      {"only the first sequence counts", "ab", 1},
      {"first two-byte form", "\xC2\x80", 2},
      {"last two-byte form", "\xDF\xBF", 2},
      {"first three-byte form", "\xE0\xA0\x80", 3},
      {"before the surrogates", "\xED\x9F\xBF", 3},
      {"after the surrogates", "\xEE\x80\x80", 3},
      {"last three-byte form", "\xEF\xBF\xBF", 3},
      {"first four-byte form", "\xF0\x90\x80\x80", 4},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", 4},
      {"continuation byte alone", "\x80", 0},
      {"last continuation byte alone", "\xBF", 0},
      {"overlong two-byte lead C0", "\xC0\x80", 0},
      {"overlong two-byte lead C1", "\xC1\xBF", 0},
      {"overlong three-byte form", "\xE0\x9F\xBF", 0},
      {"surrogate", "\xED\xA0\x80", 0},
      {"last surrogate", "\xED\xBF\xBF", 0},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF", 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"lead F5", "\xF5\x80\x80\x80", 0},
      {"lead FF", "\xFF", 0},
      {"two-byte form cut off", "\xC3", 0},
      {"three-byte form cut off", "\xE2\x82", 0},
      {"four-byte form cut off", "\xF0\x9F\x98", 0},
      {"second byte not a continuation",
       "\xC3"
       "a",
       0},
      {"third byte not a continuation",
       "\xE2\x82"
       "a",
       0},
      {"fourth byte a lead", "\xF0\x9F\x98\xC3", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8SequenceLength(c.bytes), c.length) << c.what;
}

// zentrel-unpack reads a POSIX pattern's code points with DecodeUtf8.
TEST(Utf8Sequence, EveryCodePointDecodesFromItsEncodingAndNoSurrogateDoes) {
  for (char32_t point = 0; point <= 0x10FFFF; ++point) {
    std::string bytes;
    AppendUtf8(bytes, point);
    bytes += "\x80";  // a stray continuation after the sequence must not lengthen it
    const std::size_t length = Utf8SequenceLength(bytes);
    if (point >= 0xD800 && point <= 0xDFFF) {
      ASSERT_EQ(length, 0u) << std::hex << static_cast<unsigned>(point);
    } else {
      ASSERT_EQ(length, bytes.size() - 1) << std::hex << static_cast<unsigned>(point);
      ASSERT_EQ(DecodeUtf8(bytes, length), point) << std::hex << static_cast<unsigned>(point);
    }
  }
}

#ifndef _WIN32
TEST(Utf8Sequence, PosixPathTextKeepsSequencesAndEscapesEveryOtherByte) {
  struct Case {
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
      {"plain/name.zcache", "plain/name.zcache"},
      {"m\xC3\xBCsic/\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80",
       "m\xC3\xBCsic/\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80"},
      {"latin1 \xE9t\xE9", "latin1 \\xE9t\\xE9"},
      {"cut \xE2\x82", "cut \\xE2\\x82"},
      {"surrogate \xED\xA0\x80!", "surrogate \\xED\\xA0\\x80!"},
      {"\xFF\xC0\x80", "\\xFF\\xC0\\x80"},
      {"\x80\xC3\xA9", "\\x80\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(PathText(NativePath(c.path)), c.shown) << c.path;
}
#endif

}  // namespace
}  // namespace zentrel
