#include <cstdio>

#include "platform/console.h"
#include "platform/hex.h"
#include "platform/path_placeholder.h"

namespace zentrel {
namespace {

void Emit(std::string_view text, std::FILE* stream = stdout) { std::fwrite(text.data(), 1, text.size(), stream); }

// The length of the well-formed UTF-8 sequence that starts `text`, or 0 when there is none: no overlong
// forms, no surrogates, nothing beyond U+10FFFF.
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
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

void PrintMessage(std::string_view format) { Emit(format); }

void PrintMessage(std::string_view format, const NativePath& path) {
  // A POSIX path is a byte string: it is printed byte for byte, valid UTF-8 or not.
  ForEachMessagePiece(format, [](std::string_view piece) { Emit(piece); }, [&path] { Emit(path.native()); });
}

void PrintText(std::string_view utf8) { Emit(utf8); }

void PrintErrorText(std::string_view utf8) { Emit(utf8, stderr); }

void KeepLineFeedsAsGiven() {}

bool FlushOutput() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

std::string PathText(const NativePath& path) {
  std::string shown;
  for (std::string_view rest = path.native(); !rest.empty();) {
    const std::size_t length = Utf8SequenceLength(rest);
    if (length != 0) {
      shown += rest.substr(0, length);
      rest.remove_prefix(length);
    } else {
      const auto byte = static_cast<unsigned char>(rest[0]);
      shown += "\\x";
      AppendHex(shown, byte, 2);
      rest.remove_prefix(1);
    }
  }
  return shown;
}

}  // namespace zentrel
