#pragma once

#include <string_view>

namespace zentrel {

// A message names its path with "%ws" wherever the path is to stand, any number of times. Calls
// `text(piece)` for each piece of `format` around the placeholders, and `path()` for each placeholder, in
// their order. Every console side renders messages through this one reading of the format.
template <typename Text, typename Path>
void ForEachMessagePiece(std::string_view format, Text text, Path path) {
  constexpr std::string_view Placeholder = "%ws";
  for (auto at = format.find(Placeholder); at != std::string_view::npos; at = format.find(Placeholder)) {
    text(format.substr(0, at));
    path();
    format.remove_prefix(at + Placeholder.size());
  }
  text(format);
}

}  // namespace zentrel
