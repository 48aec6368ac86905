#include "platform/system/staging_name.h"

#include <algorithm>
#include <random>
#include <string_view>
#include <type_traits>

#include "platform/utf16.h"

namespace zentrel {
namespace {

constexpr std::size_t LongestName = 255;
constexpr std::string_view Suffix = ".tmp";
constexpr std::size_t RandomLetters = 6;
// The dot before the name, the dot before the letters, the letters and the suffix.
constexpr std::size_t Added = 1 + 1 + RandomLetters + Suffix.size();

// Whether a name cut before `units[at]` would split a character: a UTF-8 continuation byte (POSIX names
// are bytes, mostly UTF-8) or the low half of a surrogate pair (Windows names are UTF-16 units).
bool SplitsACharacter(const NativeString& units, std::size_t at) {
  if (at == 0 || at >= units.size()) return false;
  const auto unit = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<NativeChar>>(units[at]));
  if constexpr (sizeof(NativeChar) == 1) {
    return (unit & 0xC0) == 0x80;
  } else {
    return IsLowSurrogate(unit) && IsHighSurrogate(static_cast<std::make_unsigned_t<NativeChar>>(units[at - 1]));
  }
}

}  // namespace

NativeString StagingName(const NativeString& name, std::uint32_t random) {
  std::size_t kept = std::min(name.size(), LongestName - Added);
  while (SplitsACharacter(name, kept)) --kept;
  // Composed in place: the name, at most 255 units, never needs more room.
  NativeChar units[LongestName];
  std::size_t at = 0;
  units[at++] = '.';
  std::copy_n(name.data(), kept, units + at);
  at += kept;
  units[at++] = '.';
  constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (std::size_t i = 0; i < RandomLetters; ++i) {
    units[at++] = static_cast<NativeChar>(Letters[random % Letters.size()]);
    random /= static_cast<std::uint32_t>(Letters.size());
  }
  for (const char unit : Suffix) units[at++] = static_cast<NativeChar>(unit);
  return NativeString(units, at);
}

std::uint32_t StagingRandom(unsigned attempt) {
  static const std::uint32_t start = std::random_device()();
  // An odd step visits every value before it repeats.
  return start + attempt * 0x9E3779B9u;
}

}  // namespace zentrel
