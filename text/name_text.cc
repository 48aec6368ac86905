#include "text/name_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

// Four UTF-16 units in the 16-bit lanes of a word, for the tests below that take them all at once.
constexpr std::uint64_t Lanes(std::uint64_t value) { return value * 0x0001000100010001; }

// Whether some lane of `word` is 0, or (of lanes below 0x8000) below `bound`: the borrow of a lane that
// passes below zero sets its top bit where the lane's own is clear.
constexpr bool SomeLaneBelow(std::uint64_t word, std::uint64_t bound) {
  return ((word - Lanes(bound)) & ~word & Lanes(0x8000)) != 0;
}
constexpr bool SomeLaneIs(std::uint64_t word, std::uint64_t value) { return SomeLaneBelow(word ^ Lanes(value), 1); }

// The units that each rendering shows as themselves, one at a time (`Unit`) and four in a word (`Word`,
// true only when all four are).
struct PlainAscii {
  static bool Unit(char16_t unit) { return unit < 0x80; }
  static bool Word(std::uint64_t word) { return (word & Lanes(0xFF80)) == 0; }
};
struct PlainQuoted {
  static bool Unit(char16_t unit) { return unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\'; }
  static bool Word(std::uint64_t word) {
    return PlainAscii::Word(word) && !SomeLaneBelow(word, 0x20) && !SomeLaneIs(word, 0x7F) && !SomeLaneIs(word, u'"') &&
           !SomeLaneIs(word, u'\\');
  }
};
struct PlainJson {
  static bool Unit(char16_t unit) { return unit >= 0x20 && unit < 0x80 && unit != u'"' && unit != u'\\'; }
  static bool Word(std::uint64_t word) {
    return PlainAscii::Word(word) && !SomeLaneBelow(word, 0x20) && !SomeLaneIs(word, u'"') && !SomeLaneIs(word, u'\\');
  }
};

// Most names are plain ASCII: runs of units that a rendering shows as themselves (`Plain` tells which) are
// copied a byte a unit, tested four units at a time while they last, and only the units between them take
// the way of one code point at a time. Returns where the run from `at` ends.
template <typename Plain>
std::size_t AppendPlainRun(std::string& out, std::u16string_view units, std::size_t at) {
  std::size_t end = at;
  for (std::uint64_t word; end + 4 <= units.size(); end += 4) {
    std::memcpy(&word, units.data() + end, sizeof word);
    if (!Plain::Word(word)) break;
  }
  while (end < units.size() && Plain::Unit(units[end])) ++end;
  if (end == at) return at;
  const std::size_t before = out.size();
  out.resize(before + (end - at));
  char* to = out.data() + before;
  for (std::size_t i = at; i < end; ++i) *to++ = static_cast<char>(units[i]);
  return end;
}

// Calls `each(point, alone)` for every code point of `units`, as ForEachCodePoint does, after handing each
// run of `Plain` units to AppendPlainRun.
template <typename Plain, typename Each>
void ForEachRunOrPoint(std::string& out, std::u16string_view units, Each each) {
  for (std::size_t at = AppendPlainRun<Plain>(out, units, 0); at < units.size();
       at = AppendPlainRun<Plain>(out, units, at)) {
    const char32_t unit = units[at];
    if (IsHighSurrogate(unit) && at + 1 < units.size() && IsLowSurrogate(units[at + 1])) {
      each(0x10000 + ((unit - 0xD800) << 10) + (units[at + 1] - 0xDC00), false);
      at += 2;
    } else {
      each(unit, IsSurrogate(unit));
      at += 1;
    }
  }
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
  ForEachRunOrPoint<PlainQuoted>(out, units, [&out](char32_t point, bool alone) {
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

namespace {

// Writes `text` at `to` and returns where it ends.
template <std::size_t Size>
char* Put(char* to, const char (&text)[Size]) {
  for (std::size_t i = 0; i + 1 < Size; ++i) *to++ = text[i];
  return to;
}

// Writes the low `digits` hex digits of `value` at `to`, in upper or lower case, and returns where they end.
char* PutHex(char* to, char32_t value, int digits, const char* letters) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) *to++ = letters[(value >> shift) & 0xF];
  return to;
}

}  // namespace

void AppendQuotedNameAsScriptString(std::string& out, std::u16string_view units) {
  // A page holds a name a row: the bytes are put together in a buffer on the stack through a pointer of its
  // own (a count that the stores could alias would be read again after each of them), and handed on a few
  // kilobytes at a time. Every escape that QuotedName writes begins with a backslash, which the JSON string
  // doubles; a control or a line separator never reaches it raw.
  static constexpr const char* Upper = "0123456789ABCDEF";
  static constexpr const char* Lower = "0123456789abcdef";
  char buffer[4096];
  char* const full = buffer + sizeof buffer - 16;  // room for the longest unit's bytes, and the quote
  static constexpr auto Plain = [] {
    std::array<bool, 0x80> plain{};
    for (unsigned c = 0x20; c < 0x7F; ++c) plain[c] = c != '\\' && c != '"' && c != '<' && c != '>' && c != '&';
    return plain;
  }();
  char* to = buffer;
  *to++ = '"';
  const char16_t* unit = units.data();
  const char16_t* const end = unit + units.size();
  for (; unit != end; ++unit) {
    if (to > full) {
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      to = buffer;
    }
    // A run of plain units as far as the buffer's room, with no other look at each.
    const char16_t* const stop = unit + std::min<std::ptrdiff_t>(end - unit, full - to + 1);
    while (unit != stop && *unit < 0x80 && Plain[*unit]) *to++ = static_cast<char>(*unit++);
    if (unit == end) break;
    if (unit == stop) {
      --unit;  // the loop's step comes back to it with room in the buffer
      continue;
    }
    const char32_t u = *unit;
    if (u < 0x80 && Plain[u]) {
      *to++ = static_cast<char>(u);
    } else if (u >= 0x20 && u < 0x7F) {
      if (u == '\\') {
        to = Put(to, R"(\\\\)");
      } else if (u == '"') {
        to = Put(to, R"(\\\")");
      } else if (u == '<' || u == '>' || u == '&') {
        to = PutHex(Put(to, R"(\u00)"), u, 2, Lower);
      }
    } else if (u < 0x800 && u >= 0xA0) {
      *to++ = static_cast<char>(0xC0 | (u >> 6));
      *to++ = static_cast<char>(0x80 | (u & 0x3F));
    } else if (u == 0) {
      to = Put(to, R"(\\0)");
    } else if (u < 0x20 || u == 0x7F) {
      to = PutHex(Put(to, R"(\\x)"), u, 2, Upper);
    } else if (IsHighSurrogate(u) && unit + 1 != end && IsLowSurrogate(unit[1])) {
      const char32_t point = 0x10000 + ((u - 0xD800) << 10) + (*++unit - 0xDC00);
      *to++ = static_cast<char>(0xF0 | (point >> 18));
      *to++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      *to++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      *to++ = static_cast<char>(0x80 | (point & 0x3F));
    } else if (IsSurrogate(u) || IsInvisibleOrSteering(u)) {
      to = PutHex(Put(to, R"(\\u)"), u, 4, Upper);
    } else {
      *to++ = static_cast<char>(0xE0 | (u >> 12));
      *to++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      *to++ = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  *to++ = '"';
  out.append(buffer, static_cast<std::size_t>(to - buffer));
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
  name.text.reserve(units.size());
  name.exact = AppendNameAsUtf8(name.text, units);
  return name;
}

bool AppendNameAsUtf8(std::string& out, std::u16string_view units) {
  bool exact = true;
  ForEachRunOrPoint<PlainAscii>(out, units, [&out, &exact](char32_t point, bool alone) {
    if (alone) exact = false;
    AppendUtf8(out, alone ? U'\uFFFD' : point);
  });
  return exact;
}

bool AppendNameAsJson(std::string& out, std::u16string_view units) {
  bool exact = true;
  out += '"';
  ForEachRunOrPoint<PlainJson>(out, units, [&out, &exact](char32_t point, bool alone) {
    switch (point) {
      case '"':
        out += "\\\"";
        return;
      case '\\':
        out += "\\\\";
        return;
      case '\b':
        out += "\\b";
        return;
      case '\f':
        out += "\\f";
        return;
      case '\n':
        out += "\\n";
        return;
      case '\r':
        out += "\\r";
        return;
      case '\t':
        out += "\\t";
        return;
      case 0x2028:
        out += "\\u2028";
        return;
      case 0x2029:
        out += "\\u2029";
        return;
      default:
        break;
    }
    if (point < 0x20) {
      out += "\\u00";
      AppendHex(out, point, 2, HexLetters::Lower);
      return;
    }
    if (alone) exact = false;
    AppendUtf8(out, alone ? U'\uFFFD' : point);
  });
  out += '"';
  return exact;
}

std::string ShownName(std::u16string_view stored) {
  std::string shown;
  shown.reserve(stored.size() + 2);
  AppendShownName(shown, stored);
  return shown;
}

void AppendShownName(std::string& out, std::u16string_view stored) {
  AppendQuotedName(out, NameUnits(stored));
  if (!IsTerminated(stored)) out += " (no terminating NUL)";
}

}  // namespace zentrel
