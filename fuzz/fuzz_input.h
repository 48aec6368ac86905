#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentrel::fuzzing {

// How the fuzz target reads its input. An input is a cache file as it stands, with no fault, unless it
// begins with the four bytes of Marker; then eight bytes follow that choose how the rest, the payload,
// is used:
//
//   byte 0     bit 0: the payload is a structured description (structured_cache.h) rather than a cache file
//   byte 1     the I/O fault: bits 0-1 its kind (FaultKind), bit 2 it meets the save rather than the load,
//              bit 3 a short transfer is cut by whole sectors, bit 4 the faulty load's file tells its size
//   bytes 2-3  the call that meets it, counted from 0 over reads, writes, seeks and flushes together and
//              taken modulo the calls that the clean run made, so that every value names a real call
//   bytes 4-7  how short a short transfer is, taken modulo what the call asked for (always at least 1 byte
//              short and moving at least 1 byte, or whole sectors of both)
//
// All numbers are little-endian; missing bytes count as zeros. Plain cache files stay what they are, so
// the seeds that are caches serve as caches elsewhere too.
inline constexpr std::uint8_t Marker[4] = {'Z', 'F', 'U', 'Z'};
inline constexpr std::size_t PrefixBytes = 8;

enum class FaultKind : std::uint8_t { None, Fail, MoveNothing, MoveShort };

struct FaultPlan {
  FaultKind kind = FaultKind::None;
  bool inSave = false;
  bool wholeSectors = false;
  bool loadReportsSize = false;
  std::uint16_t call = 0;
  std::uint32_t shortBy = 0;
};

struct FuzzInput {
  bool structured = false;
  FaultPlan fault;
  const std::uint8_t* payload = nullptr;
  std::size_t payloadBytes = 0;
};

inline FuzzInput ParseFuzzInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input;
  if (size < sizeof Marker || !std::equal(Marker, Marker + sizeof Marker, data)) {
    input.payload = data;
    input.payloadBytes = size;
    return input;
  }
  data += sizeof Marker;
  size -= sizeof Marker;
  std::uint8_t prefix[PrefixBytes] = {};
  std::copy(data, data + std::min(size, PrefixBytes), prefix);
  input.structured = (prefix[0] & 1) != 0;
  input.fault.kind = static_cast<FaultKind>(prefix[1] & 3);
  input.fault.inSave = (prefix[1] & 4) != 0;
  input.fault.wholeSectors = (prefix[1] & 8) != 0;
  input.fault.loadReportsSize = (prefix[1] & 16) != 0;
  input.fault.call = static_cast<std::uint16_t>(prefix[2] | prefix[3] << 8);
  input.fault.shortBy = prefix[4] | prefix[5] << 8 | prefix[6] << 16 | static_cast<std::uint32_t>(prefix[7]) << 24;
  input.payload = data + std::min(size, PrefixBytes);
  input.payloadBytes = size - std::min(size, PrefixBytes);
  return input;
}

// The inverse, for writing seeds: a plain cache without a fault is written as it stands.
inline std::vector<std::uint8_t> EncodeFuzzInput(bool structured, const FaultPlan& fault,
                                                 const std::vector<std::uint8_t>& payload) {
  if (!structured && fault.kind == FaultKind::None) return payload;
  std::vector<std::uint8_t> bytes(Marker, Marker + sizeof Marker);
  const std::uint8_t prefix[4] = {
      static_cast<std::uint8_t>(structured ? 1 : 0),
      static_cast<std::uint8_t>(static_cast<std::uint8_t>(fault.kind) | (fault.inSave ? 4 : 0) |
                                (fault.wholeSectors ? 8 : 0) | (fault.loadReportsSize ? 16 : 0)),
      static_cast<std::uint8_t>(fault.call),
      static_cast<std::uint8_t>(fault.call >> 8),
  };
  bytes.insert(bytes.end(), prefix, prefix + sizeof prefix);
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(fault.shortBy >> (8 * i)));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

}  // namespace zentrel::fuzzing
