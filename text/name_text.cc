#include "text/name_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  static constexpr char16_t Low = 0;  // the first plain unit
  static constexpr char16_t End = 0x80;
  static constexpr bool QuotesEscaped = false;
  static bool Unit(char16_t unit) { return unit < 0x80; }
  static bool Word(std::uint64_t word) { return (word & Lanes(0xFF80)) == 0; }
};
struct PlainQuoted {
  static constexpr char16_t Low = 0x20;
  static constexpr char16_t End = 0x7F;        // the first unit from Low on that is not plain
  static constexpr bool QuotesEscaped = true;  // '"' and '\\' are not plain
  static bool Unit(char16_t unit) { return unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\'; }
  static bool Word(std::uint64_t word) {
    return PlainAscii::Word(word) && !SomeLaneBelow(word, 0x20) && !SomeLaneIs(word, 0x7F) && !SomeLaneIs(word, u'"') &&
           !SomeLaneIs(word, u'\\');
  }
};
struct PlainJson {
  static constexpr char16_t Low = 0x20;
  static constexpr char16_t End = 0x80;
  static constexpr bool QuotesEscaped = true;
  static bool Unit(char16_t unit) { return unit >= 0x20 && unit < 0x80 && unit != u'"' && unit != u'\\'; }
  static bool Word(std::uint64_t word) {
    return PlainAscii::Word(word) && !SomeLaneBelow(word, 0x20) && !SomeLaneIs(word, u'"') && !SomeLaneIs(word, u'\\');
  }
};

// Copies the plain units (of PlainAscii, PlainQuoted or PlainJson) among the eight at `from`, a byte each, up to the
// first that is not, and returns how many there were: all eight, or where the first unit that needs more stands. Writes
// eight bytes at `to` whatever the count. Names are mostly runs of ASCII broken by other characters every few units, so
// the test takes all eight units at once and finds the run's end without a branch a unit.
template <typename Plain>
std::size_t CopyPlainUnits(const char16_t* from, char* to) {
#if defined(__SSE2__)
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  // Compared as signed lanes: a unit from 0x8000 on is below Low so, which is not plain either.
  __m128i plainUnits = _mm_and_si128(_mm_cmpgt_epi16(units, _mm_set1_epi16(static_cast<short>(Plain::Low - 1))),
                                     _mm_cmplt_epi16(units, _mm_set1_epi16(static_cast<short>(Plain::End))));
  if constexpr (Plain::QuotesEscaped) {
    const __m128i escaped =
        _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')), _mm_cmpeq_epi16(units, _mm_set1_epi16('\\')));
    plainUnits = _mm_andnot_si128(escaped, plainUnits);
  }
  const auto plain = static_cast<unsigned>(_mm_movemask_epi8(plainUnits));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(units, units));
  return static_cast<std::size_t>(std::countr_one(plain)) / 2;
#else
  std::size_t count = 0;
  for (; count < 8; count += 4) {
    std::uint64_t word;
    std::memcpy(&word, from + count, sizeof word);
    if (!Plain::Word(word)) break;
    for (std::size_t i = 0; i < 4; ++i) to[count + i] = static_cast<char>(word >> (16 * i));
  }
  while (count < 8 && Plain::Unit(from[count])) {
    to[count] = static_cast<char>(from[count]);
    ++count;
  }
  return count;
#endif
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

// Writes the UTF-8 bytes of `point` at `to` and returns where they end.
char* PutUtf8(char* to, char32_t point) {
  if (point < 0x80) {
    *to++ = static_cast<char>(point);
  } else if (point < 0x800) {
    *to++ = static_cast<char>(0xC0 | (point >> 6));
    *to++ = static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    *to++ = static_cast<char>(0xE0 | (point >> 12));
    *to++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (point & 0x3F));
  } else {
    *to++ = static_cast<char>(0xF0 | (point >> 18));
    *to++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    *to++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (point & 0x3F));
  }
  return to;
}

// Appends `units` to `out`, between two `quote`s unless it is 0, for the renderings that write a name a row
// of a listing or a comparison: the bytes are put together in a buffer on the stack through a pointer of
// their own and handed on a few kilobytes at a time, runs of `Plain` units are copied eight at a time, and
// every other code point goes to `put(to, point, alone)`, which writes its bytes at `to` (at most 16) and
// returns where they end (`alone`: a surrogate that stands alone).
template <typename Plain, typename PutPoint>
void AppendThroughBuffer(std::string& out, std::u16string_view units, char quote, PutPoint put) {
  char buffer[4096];
  char* const full = buffer + sizeof buffer - 32;  // room for eight plain units, one point's bytes and the quote
  char* to = buffer;
  if (quote != 0) *to++ = quote;
  const char16_t* unit = units.data();
  const char16_t* const end = unit + units.size();
  while (unit != end) {
    if (to > full) {
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      to = buffer;
    }
    if (end - unit >= 8) {
      const std::size_t plain = CopyPlainUnits<Plain>(unit, to);
      unit += plain;
      to += plain;
      if (plain == 8) continue;
    }
    const char16_t u = *unit++;
    if (Plain::Unit(u)) {
      *to++ = static_cast<char>(u);
    } else if (IsHighSurrogate(u) && unit != end && IsLowSurrogate(*unit)) {
      to = put(to, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (*unit++ - 0xDC00), false);
    } else {
      to = put(to, u, IsSurrogate(u));
    }
  }
  if (quote != 0) *to++ = quote;
  out.append(buffer, static_cast<std::size_t>(to - buffer));
}

}  // namespace

void AppendQuotedName(std::string& out, std::u16string_view units) {
  static constexpr const char* Upper = "0123456789ABCDEF";
  AppendThroughBuffer<PlainQuoted>(out, units, '"', [](char* to, char32_t point, bool alone) {
    if (point == '\\' || point == '"') {
      *to++ = '\\';
      *to++ = static_cast<char>(point);
    } else if (point == 0) {
      to = Put(to, R"(\0)");
    } else if (point < 0x20 || point == 0x7F) {
      to = PutHex(Put(to, R"(\x)"), point, 2, Upper);
    } else if (alone || IsInvisibleOrSteering(point)) {
      to = PutHex(Put(to, R"(\u)"), point, 4, Upper);
    } else {
      to = PutUtf8(to, point);
    }
    return to;
  });
}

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
  AppendThroughBuffer<PlainAscii>(out, units, 0, [&exact](char* to, char32_t point, bool alone) {
    if (alone) exact = false;
    return PutUtf8(to, alone ? U'\uFFFD' : point);
  });
  return exact;
}

bool AppendNameAsJson(std::string& out, std::u16string_view units) {
  static constexpr const char* Lower = "0123456789abcdef";
  bool exact = true;
  AppendThroughBuffer<PlainJson>(out, units, '"', [&exact](char* to, char32_t point, bool alone) {
    if (point < 0x80) {  // a quote, a backslash or a control
      *to++ = '\\';
      switch (point) {
        case '"':
        case '\\':
          *to++ = static_cast<char>(point);
          break;
        case '\b':
          *to++ = 'b';
          break;
        case '\f':
          *to++ = 'f';
          break;
        case '\n':
          *to++ = 'n';
          break;
        case '\r':
          *to++ = 'r';
          break;
        case '\t':
          *to++ = 't';
          break;
        default:
          to = PutHex(Put(to, "u00"), point, 2, Lower);
          break;
      }
      return to;
    }
    if (point == 0x2028 || point == 0x2029) return PutHex(Put(to, R"(\u)"), point, 4, Lower);
    if (alone) exact = false;
    return PutUtf8(to, alone ? U'\uFFFD' : point);
  });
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
