#include "text/name_text.h"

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
      out += "\\u";
      AppendHex(out, point, 4);
    } else {
      AppendUtf8(out, point);
    }
  });
  out += '"';
}

std::string QuotedNameForMessage(std::u16string_view units) {
  constexpr std::size_t Whole = 100;
  constexpr std::size_t Kept = 40;
  std::size_t characters = 0;
  ForEachCodePoint(units, [&characters](char32_t, bool) { ++characters; });
  if (characters <= Whole) return QuotedName(units);
  // A pair of surrogates is one character, cut neither at the start nor at the end.
  std::size_t headEnd = 0;
  for (std::size_t i = 0; i < Kept; ++i) {
    const bool pair =
        headEnd + 1 < units.size() && IsHighSurrogate(units[headEnd]) && IsLowSurrogate(units[headEnd + 1]);
    headEnd += pair ? 2 : 1;
  }
  std::size_t tailStart = units.size();
  for (std::size_t i = 0; i < Kept; ++i) {
    const bool pair = tailStart >= 2 && IsLowSurrogate(units[tailStart - 1]) && IsHighSurrogate(units[tailStart - 2]);
    tailStart -= pair ? 2 : 1;
  }
  return QuotedName(units.substr(0, headEnd)) + "..." + QuotedName(units.substr(tailStart)) + " (" +
         std::to_string(characters) + " characters)";
}

Utf8Name NameAsUtf8(std::u16string_view units) {
  Utf8Name name;
  ForEachCodePoint(units, [&name](char32_t point, bool alone) {
    if (alone) name.exact = false;
    AppendUtf8(name.text, alone ? U'\uFFFD' : point);
  });
  return name;
}

std::string ShownName(std::u16string_view stored) {
  std::string shown = QuotedName(NameUnits(stored));
  if (!IsTerminated(stored)) shown += " (no terminating NUL)";
  return shown;
}

}  // namespace zentrel
