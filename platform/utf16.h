#pragma once

#include <cstddef>
#include <string_view>

namespace zentrel {

// UTF-16 pairs a high surrogate with the low one that follows it to reach the code points beyond U+FFFF.
// Neither Windows nor a cache checks that names do so: a surrogate may stand alone.
constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Calls `each(point, alone)` for every code point of `units` (UTF-16 units of any unit type): a surrogate
// pair gives one point, and a surrogate without its partner gives itself with `alone` set.
template <typename Unit, typename Each>
void ForEachCodePoint(std::basic_string_view<Unit> units, Each each) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      each(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00), false);
    } else {
      each(unit, IsSurrogate(unit));
    }
  }
}

}  // namespace zentrel
