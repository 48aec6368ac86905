// The renderings of names copy runs of plain ASCII a byte a unit and take every other unit one code point
// at a time; the two ways must meet anywhere in a name, and the JSON form must be what the JSON library
// writes of the same text.
#include "text/name_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/json_row.h"

namespace zentrel {
namespace {

// Units that a rendering does not copy as they are, or that end a plain run, with what QuotedName and
// NameAsUtf8 make of each: quotes, backslashes, NUL, controls, DEL, C1 controls, non-ASCII of two, three
// and four UTF-8 bytes, line and bidirectional controls, surrogates alone and in a pair.
struct Special {
  std::u16string units;
  std::string quoted;
  std::string utf8;
};
const std::vector<Special> Specials = {
    {u"\"", "\\\"", "\""},
    {u"\\", "\\\\", "\\"},
    {std::u16string(1, u'\0'), "\\0", std::string(1, '\0')},
    {u"\x01", "\\x01", "\x01"},
    {u"\x1F", "\\x1F", "\x1F"},
    {u"\b", "\\x08", "\b"},
    {u"\t", "\\x09", "\t"},
    {u"\n", "\\x0A", "\n"},
    {u"\f", "\\x0C", "\f"},
    {u"\r", "\\x0D", "\r"},
    {u"\x7F", "\\x7F", "\x7F"},
    {u"\x80", "\\u0080", "\xC2\x80"},
    {u"\x9F", "\\u009F", "\xC2\x9F"},
    {u"\u00E9", "\xC3\xA9", "\xC3\xA9"},
    {u"\u0800", "\xE0\xA0\x80", "\xE0\xA0\x80"},
    {u"\u2028", "\\u2028", "\xE2\x80\xA8"},
    {u"\u2029", "\\u2029", "\xE2\x80\xA9"},
    {u"\u202E", "\\u202E", "\xE2\x80\xAE"},
    {u"\uFFFD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    {std::u16string(1, char16_t(0xD800)), "\\uD800", "\xEF\xBF\xBD"},
    {std::u16string(1, char16_t(0xDC00)), "\\uDC00", "\xEF\xBF\xBD"},
    {u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {u"a", "a", "a"},
};

struct Rendered {
  std::u16string name;
  std::string quoted;  // between the quotes
  std::string utf8;
};

// Names with each special unit among plain ASCII of every length up to past a vector's width, at the start,
// the end and in between, and every two specials side by side (but a high surrogate before a low one, which
// make one pair).
std::vector<Rendered> Names() {
  const std::u16string plain = u"abcdefghijklmnopqrstuvwxyz0123456789 .-_/~";
  const std::string plainBytes(plain.begin(), plain.end());
  std::vector<Rendered> names = {{u"", "", ""}, {plain, plainBytes, plainBytes}};
  for (const Special& special : Specials) {
    for (std::size_t before = 0; before <= 33; before += 3) {
      for (const std::size_t after : {0, 1, 7, 16, 17}) {
        std::u16string name = plain.substr(0, before);
        name += special.units;
        name += plain.substr(0, after);
        names.push_back({name, plainBytes.substr(0, before) + special.quoted + plainBytes.substr(0, after),
                         plainBytes.substr(0, before) + special.utf8 + plainBytes.substr(0, after)});
      }
    }
    for (const Special& other : Specials) {
      if (special.units == u"\xD800" && other.units == u"\xDC00") continue;
      std::u16string name = special.units;
      name += other.units;
      names.push_back({name, special.quoted + other.quoted, special.utf8 + other.utf8});
    }
  }
  return names;
}

TEST(NameText, PlainRunsAndSpecialCharactersRenderAsEachDoesAlone) {
  for (const Rendered& c : Names()) {
    std::string quoted(1, '"');
    quoted += c.quoted;
    quoted += '"';
    EXPECT_EQ(QuotedName(c.name), quoted) << quoted;
    const Utf8Name utf8 = NameAsUtf8(c.name);
    EXPECT_EQ(utf8.text, c.utf8) << quoted;
    const bool alone = c.quoted.find("\\uD") != std::string::npos;
    EXPECT_EQ(utf8.exact, !alone) << quoted;

    std::string json;
    EXPECT_EQ(AppendNameAsJson(json, c.name), utf8.exact) << quoted;
    EXPECT_EQ(json, Dump(Json(c.utf8))) << quoted;
  }
  // A pair of surrogates is one character.
  EXPECT_EQ(QuotedName(u"\xD800\xDC00"), "\"\xF0\x90\x80\x80\"");
}

// Plain runs are tested four units at a time: every unit, in each of the four places of such a word and
// among plain ASCII on both sides, renders as it does alone.
TEST(NameText, EveryUnitInEachPlaceOfAWordRendersAsAlone) {
  const std::u16string plain = u"abcdefgh";
  for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
    const std::u16string unit(1, static_cast<char16_t>(value));
    const std::string quoted = QuotedName(unit);
    const std::string quotedInner = quoted.substr(1, quoted.size() - 2);
    const std::string utf8 = NameAsUtf8(unit).text;
    std::string json;
    AppendNameAsJson(json, unit);
    const std::string jsonInner = json.substr(1, json.size() - 2);
    for (std::size_t place = 0; place < 4; ++place) {
      const std::u16string name = plain.substr(0, place) + unit + plain.substr(place);
      const std::string head = std::string("abcdefgh").substr(0, place);
      const std::string tail = std::string("abcdefgh").substr(place);
      ASSERT_EQ(QuotedName(name), "\"" + head + quotedInner + tail + "\"") << value << " at " << place;
      ASSERT_EQ(NameAsUtf8(name).text, head + utf8 + tail) << value << " at " << place;
      std::string named;
      AppendNameAsJson(named, name);
      ASSERT_EQ(named, "\"" + head + jsonInner + tail + "\"") << value << " at " << place;
    }
  }
}

// The row writer's plain text is quoted without the library only where the library would write the same.
TEST(NameText, RowTextIsTheLibrarysString) {
  for (const std::string text : {"plain text 1-2", "", "with \"quotes\"", "back\\slash", "tab\there", "del\x7F",
                                 "caf\xC3\xA9", "bad \xFF byte"}) {
    std::string row;
    RowObject(row).Text("k", text);
    std::string expected = "{\"k\":";
    expected += Dump(Json(text));
    expected += '}';
    EXPECT_EQ(row, expected) << text;
  }
}

}  // namespace
}  // namespace zentrel
