#include <cstdio>

#include "platform/console.h"
#include "platform/utf8_sequence.h"

namespace zentrel {
namespace {

void Emit(std::string_view text, std::FILE* stream = stdout) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

void PrintMessage(std::string_view format) { Emit(format); }

void PrintMessage(std::string_view format, const NativePath& path) {
  // A POSIX path is a byte string: it is printed byte for byte, valid UTF-8 or not.
  constexpr std::string_view placeholder = "%ws";
  for (auto at = format.find(placeholder); at != std::string_view::npos; at = format.find(placeholder)) {
    Emit(format.substr(0, at));
    Emit(path.native());
    format.remove_prefix(at + placeholder.size());
  }
  Emit(format);
}

void PrintText(std::string_view utf8) { Emit(utf8); }

void PrintErrorText(std::string_view utf8) { Emit(utf8, stderr); }

void KeepLineFeedsAsGiven() {}

bool FlushOutput() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

std::string PathText(const NativePath& path) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::string_view rest = path.native(); !rest.empty();) {
    const std::size_t length = Utf8SequenceLength(rest);
    if (length != 0) {
      shown += rest.substr(0, length);
      rest.remove_prefix(length);
    } else {
      const auto byte = static_cast<unsigned char>(rest[0]);
      shown += {'\\', 'x', Hex[byte >> 4], Hex[byte & 0xF]};
      rest.remove_prefix(1);
    }
  }
  return shown;
}

}  // namespace zentrel
