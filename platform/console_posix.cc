/*
 * Sends messages and text through the C library's streams byte for byte, leaving buffering to
 * them, and escapes path bytes that are not UTF-8 where valid text is needed.
 */
#include <cstdio>

#include "platform/console.h"
#include "platform/hex.h"
#include "platform/path_placeholder.h"
#include "platform/utf8_sequence.h"

namespace zentrel {
namespace {

void Emit(std::string_view text, std::FILE* stream = stdout) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

void PrintMessage(std::string_view format) { Emit(format); }

void PrintMessage(std::string_view format, const NativePath& path) {
  // A POSIX path is a byte string: it is printed byte for byte, valid UTF-8 or not.
  ForEachMessagePiece(
      format, [](std::string_view piece) { Emit(piece); }, [&path] { Emit(path.native()); });
}

void PrintText(std::string_view utf8) { Emit(utf8); }

void PrintErrorText(std::string_view utf8) { Emit(utf8, stderr); }

void KeepLineFeedsAsGiven() {}

// Emit does not look at what fwrite returns; the stream's error flag remembers a write lost
// earlier, even if this flush succeeds.
bool FlushOutput() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

std::string PathText(const NativePath& path) {
  std::string shown;
  for (std::string_view rest = path.native(); !rest.empty();) {
    // A length of 0 means no valid sequence starts here. Only one byte is then escaped, and the
    // scan resumes at the next: bytes 41 80 42 show as A\x80B.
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
