/*
 * Decides whether an output may be overwritten, in two independent ways: MayReplace compares file
 * identities and reads no data, while HoldsACache loads an index from the file's contents.
 */
#include "tool/output_guard.h"

#include <algorithm>

#include "index/cache_index.h"
#include "index/format.h"

namespace zentrel {

bool MayReplace(const CacheFile& cache, const std::optional<FileIdentity>& output,
                const std::vector<FileIdentity>& standardStreams) {
  if (!output) return false;
  // An unknown cache identity is refused before it could be dereferenced; a pipe skips both tests.
  if (!cache.isPipe && (!cache.identity || *cache.identity == *output)) return false;
  return std::find(standardStreams.begin(), standardStreams.end(), *output) == standardStreams.end();
}

bool HoldsACache(File& file) {
  const std::optional<std::uint64_t> size = file.SizeHint();
  if (!size) return false;
  CacheIndex index;
  if (!index.Load(file) || index.header.version() != IndexVersionCurrent) return false;
  return *size > RoundUpToSector(index.StoredBytes());
}

}  // namespace zentrel
