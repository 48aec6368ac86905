/*
 * Turns stored UTF-16 names into text. NameUnits takes off the terminator; both converters then
 * walk the units by code point. One writes a quoted form with escapes for what would not show, the
 * other plain UTF-8 with a flag that tells of loss.
 */
#include "inspect/name_text.h"

#include "platform/hex.h"
#include "platform/utf16.h"
#include "platform/utf8.h"

namespace zentrel {
namespace {

// Characters that a terminal would not show as themselves, or that would rearrange what follows them.
bool IsInvisibleOrSteering(char32_t point) {
  return (point >= 0x80 && point <= 0x9F) || point == 0x200E || point == 0x200F || point == 0x2028 || point == 0x2029 ||
         (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::u16string_view NameUnits(std::u16string_view stored) {
  // One NUL at most is dropped: a name stored as "a", NUL, NUL keeps the first NUL, which
  // QuotedName shows as \0.
  return IsTerminated(stored) ? stored.substr(0, stored.size() - 1) : stored;
}

bool IsTerminated(std::u16string_view stored) { return !stored.empty() && stored.back() == u'\0'; }

std::string QuotedName(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() + 2);
  AppendQuotedName(out, units);
  return out;
}

void AppendQuotedName(std::string& out, std::u16string_view units) {
  out += '"';
  ForEachCodePoint(units, [&out](char32_t point, bool alone) {
    if (point == '\\' || point == '"') {
      out += {'\\', static_cast<char>(point)};
    } else if (point == 0) {
      out += "\\0";
    } else if (point < 0x20 || point == 0x7F) {
      out += "\\x";
      AppendHex(out, point, 2);
    } else if (alone || IsInvisibleOrSteering(point)) {
      // Four digits are enough: lone surrogates end at DFFF, the listed points at 2069.
      out += "\\u";
      AppendHex(out, point, 4);
    } else {
      AppendUtf8(out, point);
    }
  });
  out += '"';
}

Utf8Name NameAsUtf8(std::u16string_view units) {
  Utf8Name name;
  ForEachCodePoint(units, [&name](char32_t point, bool alone) {
    if (alone) name.exact = false;
    // Different lone surrogates all become U+FFFD, so two names can give the same text; `exact` is
    // then false.
    AppendUtf8(name.text, alone ? U'\uFFFD' : point);
  });
  return name;
}

}  // namespace zentrel
