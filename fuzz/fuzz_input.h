#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentrel::fuzzing {

// How the fuzz target reads its input: a fixed prefix of eight bytes, then the payload.
//
//   byte 0     bit 0: the payload is a structured description (structured_cache.h) rather than a cache file
//   byte 1     the I/O fault: bits 0-1 its kind (FaultKind), bit 2 it meets the save rather than the load,
//              bit 3 a short transfer is cut by whole sectors, bit 4 the faulty load's file tells its size
//   bytes 2-3  the call that meets it, counted from 0 over reads, writes, seeks and flushes together and
//              taken modulo the calls that the clean run made, so that every value names a real call
//   bytes 4-7  how short a short transfer is, taken modulo what the call asked for (always at least 1 byte
//              short and moving at least 1 byte, or whole sectors of both)
//
// All numbers are little-endian. An input of only zeros in its prefix is a cache file without a fault, so
// every cache file becomes a seed by putting eight zero bytes in front of it.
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

// An input shorter than the prefix is read as if padded with zeros: a plain, fault-free empty file.
inline FuzzInput ParseFuzzInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t prefix[PrefixBytes] = {};
  for (std::size_t i = 0; i < PrefixBytes && i < size; ++i) prefix[i] = data[i];
  FuzzInput input;
  input.structured = (prefix[0] & 1) != 0;
  input.fault.kind = static_cast<FaultKind>(prefix[1] & 3);
  input.fault.inSave = (prefix[1] & 4) != 0;
  input.fault.wholeSectors = (prefix[1] & 8) != 0;
  input.fault.loadReportsSize = (prefix[1] & 16) != 0;
  input.fault.call = static_cast<std::uint16_t>(prefix[2] | prefix[3] << 8);
  input.fault.shortBy = prefix[4] | prefix[5] << 8 | prefix[6] << 16 | static_cast<std::uint32_t>(prefix[7]) << 24;
  input.payload = size > PrefixBytes ? data + PrefixBytes : data + size;
  input.payloadBytes = size > PrefixBytes ? size - PrefixBytes : 0;
  return input;
}

// The inverse, for writing seeds.
inline std::vector<std::uint8_t> EncodeFuzzInput(bool structured, const FaultPlan& fault,
                                                 const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> bytes = {
      static_cast<std::uint8_t>(structured ? 1 : 0),
      static_cast<std::uint8_t>(static_cast<std::uint8_t>(fault.kind) | (fault.inSave ? 4 : 0) |
                                (fault.wholeSectors ? 8 : 0) | (fault.loadReportsSize ? 16 : 0)),
      static_cast<std::uint8_t>(fault.call),
      static_cast<std::uint8_t>(fault.call >> 8),
  };
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(fault.shortBy >> (8 * i)));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

}  // namespace zentrel::fuzzing
