#pragma once

#include <cstdint>
#include <string>

namespace zentrel {

enum class HexLetters { Upper, Lower };

// Appends the low `digits` hex digits of `value`, the most significant first: AppendHex(out, 0x1F, 4)
// appends "001F".
inline void AppendHex(std::string& out, std::uint32_t value, int digits, HexLetters letters = HexLetters::Upper) {
  const char* const digitsOf = letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(digitsOf[value >> shift & 0xF]);
}

}  // namespace zentrel
