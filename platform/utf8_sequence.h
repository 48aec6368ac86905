#pragma once

#include <cstddef>
#include <string_view>

namespace zentrel {

// The length of the well-formed UTF-8 sequence that starts `text`, or 0 when there is none: no overlong
// forms, no surrogates, nothing beyond U+10FFFF, no sequence cut off by the end of `text`. `text` must not
// be empty.
std::size_t Utf8SequenceLength(std::string_view text);

}  // namespace zentrel
