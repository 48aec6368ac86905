#pragma once

#include <memory>
#include <string>

#include "index/cache_index.h"
#include "platform/page_memory.h"

namespace zentrel::inspect {

// The index that a save of `index` (an extraction by zentrel-hdr) would write, as the loader reads it back:
// `index` is copied, saved by the store into memory and loaded again, so every byte is the store's own.
// Nothing, with `problem` saying why, when the store refuses the save or the memory runs out. The store's
// transfer buffers come from `pages`.
std::unique_ptr<CacheIndex> IndexAsSaved(const CacheIndex& index, PageMemory& pages, std::string& problem);

}  // namespace zentrel::inspect
