#include <cstdio>

#include "platform/console.h"

namespace zentrel {
namespace {

void Emit(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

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

}  // namespace zentrel
