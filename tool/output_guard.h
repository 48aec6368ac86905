#pragma once

#include <optional>
#include <vector>

#include "platform/file.h"
#include "platform/file_identity.h"

namespace zentrel {

// The cache as the check of the output needs it.
struct CacheFile {
  std::optional<FileIdentity> identity;
  bool isPipe = false;  // read from a pipe, which no output (never a pipe itself) can be
};

// Whether the file opened as the output may be replaced by the index. Never the cache itself, by whatever
// name, link or stream of it the output was named, nor the file that standard output or standard error
// write to (the messages would be written into the index). The check fails closed: when the identity of
// the output, or of a cache that is no pipe, is unknown, the output might be the cache.
bool MayReplace(const CacheFile& cache, const std::optional<FileIdentity>& output,
                const std::vector<FileIdentity>& standardStreams);

// Whether `file`, read from its start, is a zentrel cache: its index loads with a known version, and it
// holds more than that index padded to a sector. An extracted index is exactly that long, so an earlier
// extraction is no cache and may be replaced. The file's position afterwards is left wherever the load
// stopped.
bool HoldsACache(File& file);

}  // namespace zentrel
