#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zentrel {

// Every multi-byte field of the index is little-endian. The tables are moved between the file and memory
// as whole arrays, which is only correct on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the index tables are copied as little-endian arrays");

inline std::uint16_t DecodeFixed16(const std::uint8_t* at) {
  std::uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

inline std::uint32_t DecodeFixed32(const std::uint8_t* at) {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

inline std::uint64_t DecodeFixed64(const std::uint8_t* at) {
  std::uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

inline void EncodeFixed16(std::uint8_t* at, std::uint16_t value) { std::memcpy(at, &value, sizeof value); }

inline void EncodeFixed32(std::uint8_t* at, std::uint32_t value) { std::memcpy(at, &value, sizeof value); }

inline void EncodeFixed64(std::uint8_t* at, std::uint64_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace zentrel
