#pragma once

#include <cstdint>
#include <string>

#include "index/coding.h"

namespace zentrel {

std::string Decimal(Wide128 value);

// "0x10017", or with `digits` at least that many hex digits: "0x00000002".
std::string Hex(std::uint32_t value, int digits = 0);

// "452 bytes", and from 1 KiB on with a rounded figure for people: "2097152 bytes (2.0 MiB)".
std::string ByteCount(Wide128 bytes);

// "1 block", "40 blocks".
std::string BlockCount(Wide128 blocks);

}  // namespace zentrel
