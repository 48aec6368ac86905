#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zentrel {

// The length of the well-formed UTF-8 sequence that starts `text`, or 0 when there is none: no overlong
// forms, no surrogates, nothing beyond U+10FFFF, no sequence cut off by the end of `text`. `text` must not
// be empty.
std::size_t Utf8SequenceLength(std::string_view text);

// The code point of the well-formed sequence of `length` bytes (from Utf8SequenceLength) that starts `text`.
inline char32_t DecodeUtf8(std::string_view text, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (length == 1) return lead;
  char32_t point = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) point = point << 6 | (static_cast<unsigned char>(text[i]) & 0x3Fu);
  return point;
}

// `text` as UTF-16 units. A byte that begins no well-formed sequence becomes U+FFFD where `replaceInvalid`
// says so; otherwise there is no answer for such text.
std::optional<std::u16string> Utf16OfUtf8(std::string_view text, bool replaceInvalid);

}  // namespace zentrel
