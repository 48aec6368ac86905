/*
 * Renders numbers as text, with the two count functions building on Decimal and choosing singular
 * or plural.
 */
#include "text/number_text.h"

#include <algorithm>
#include <cstdio>

namespace zentrel {

std::string Decimal(Wide128 value) {
  std::string digits;
  // The body runs once even for 0, which gives "0"; digits arrive lowest first, hence the reverse
  // below.
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::string Hex(std::uint32_t value, int digits) {
  // Holds "0x", up to 13 digits and the NUL.
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string ByteCount(Wide128 bytes) {
  std::string text = Decimal(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (bytes < 1024) return text;
  constexpr const char* Units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB", "YiB"};
  double scaled = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // 1536 bytes stay at 1.5 KiB; past YiB the figure just grows.
  while (scaled >= 1024 && unit + 1 < std::size(Units)) {
    scaled /= 1024;
    ++unit;
  }
  char rounded[48];
  std::snprintf(rounded, sizeof rounded, " (%.1f %s)", scaled, Units[unit]);
  return text + rounded;
}

std::string BlockCount(Wide128 blocks) { return Decimal(blocks) + (blocks == 1 ? " block" : " blocks"); }

}  // namespace zentrel
