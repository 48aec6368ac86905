/*
 * Checks UTF-8 one sequence at a time and builds UTF-16 from it: the conversion loop asks for the
 * length at the front of the remaining text, decodes that many bytes and moves on.
 */
#include "platform/utf8_sequence.h"

namespace zentrel {

std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 or F0 with a smaller second byte would be overlong; ED A0 would start a surrogate, F4 90
    // a point past U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size test comes first, so no byte past the end is read.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

std::optional<std::u16string> Utf16OfUtf8(std::string_view text, bool replaceInvalid) {
  std::u16string units;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t length = Utf8SequenceLength(rest);
    if (length == 0) {
      if (!replaceInvalid) return std::nullopt;
      units += u'\uFFFD';
      // Only one byte goes, so a cut-off E2 82 gives two U+FFFD.
      rest.remove_prefix(1);
      continue;
    }
    const char32_t point = DecodeUtf8(rest, length);
    if (point >= 0x10000) {
      // U+1F600 leaves 0xF600, which gives D83D, then DE00.
      units += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(point);
    }
    rest.remove_prefix(length);
  }
  return units;
}

}  // namespace zentrel
