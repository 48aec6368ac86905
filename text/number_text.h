#pragma once

#include <charconv>
#include <cstdint>
#include <string>

#include "index/wide128.h"

namespace zentrel {

std::string Decimal(Wide128 value);

// `value` in decimal digits appended to `out`, for text written by the million (rows, findings).
inline void AppendDecimal(std::string& out, std::uint64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// "0x10017", or with `digits` at least that many hex digits: "0x00000002".
std::string Hex(std::uint32_t value, int digits = 0);

// "452 bytes", and from 1 KiB on with a rounded figure for people: "2097152 bytes (2.0 MiB)".
std::string ByteCount(Wide128 bytes);

// "1 block", "40 blocks".
std::string BlockCount(Wide128 blocks);

}  // namespace zentrel
