// Well-formed UTF-8 as the POSIX console side and zentrel-unpack's patterns read it: every code point's
// encoding, and the malformed sequences that a name's bytes can hold.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace zentrel {
namespace {

TEST(Utf8, EveryCodePointDecodesFromItsEncodingAndNoSurrogateDoes) {
  for (char32_t point = 0; point <= 0x10FFFF; ++point) {
    std::string bytes;
    AppendUtf8(bytes, point);
    bytes += "\x80";  // a stray continuation after the sequence must not lengthen it
    const std::size_t length = Utf8SequenceLength(bytes);
    if (point >= 0xD800 && point <= 0xDFFF) {
      ASSERT_EQ(length, 0u) << std::hex << static_cast<unsigned>(point);
    } else {
      ASSERT_EQ(length, bytes.size() - 1) << std::hex << static_cast<unsigned>(point);
      ASSERT_EQ(DecodeUtf8(bytes, length), point);
    }
  }
}

TEST(Utf8, MalformedSequencesHaveNoLength) {
  const std::string_view malformed[] = {
      "",                  // nothing
      "\x80",              // a continuation byte first
      "\xBF",              //
      "\xC0\x80",          // overlong forms
      "\xC1\xBF",          //
      "\xE0\x9F\xBF",      //
      "\xF0\x8F\xBF\xBF",  //
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xF5\x80\x80\x80",  //
      "\xFF",              //
      "\xE2\x82",          // cut short
      "\xF0\x9F\x98",      //
      "\xE2\x28\xA1",      // a continuation missing
      "\xE2\x82\x28",      //
      "\xC3\xC3",          //
  };
  for (const std::string_view bytes : malformed) {
    EXPECT_EQ(Utf8SequenceLength(bytes), 0u) << testing::PrintToString(std::string(bytes));
  }
}

}  // namespace
}  // namespace zentrel
