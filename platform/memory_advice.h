#pragma once

#include <cstddef>

namespace zentrel {

// The large pages that AdviseLargePages asks for cover whole ranges of this size, aligned to it. Memory
// allocated with this alignment, in multiples of it, can be covered in full.
inline constexpr std::size_t LargePageBytes = std::size_t{2} << 20;

// Tells the system that `bytes` of ordinary allocated memory from `memory` on are about to be written from
// end to end, so that it may back them with large pages: one fault per large page instead of one per
// small page when a table of hundreds of megabytes is first filled. A hint only: the memory, its contents
// and its lifetime are unchanged, and nothing is reported.
void AdviseLargePages(void* memory, std::size_t bytes);

}  // namespace zentrel
