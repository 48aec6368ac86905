#pragma once

namespace zentrel {

// Products of 64-bit figures (a block count times the block size, the used bytes times 100) are exact in 128
// bits. GCC and Clang have the type on every target built.
__extension__ typedef unsigned __int128 Wide128;

}  // namespace zentrel
