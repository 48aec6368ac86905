#pragma once

#include <optional>
#include <vector>

#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/page_memory.h"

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

// What an existing file that was opened as the output holds.
enum class ExistingOutput {
  EarlierExtraction,  // a zentrel index and nothing more: exactly that index, padded to a sector or not
  Cache,              // a zentrel cache: an index of a known version, and more than it padded to a sector
  OtherFile,          // anything else: no index the store would load, or the header of an unknown version
  Unknown,            // nothing can be told: a read failed or stopped before the file's length, or the
                      // system does not tell that length (a device)
};

// Reads as much of `file`, from its start, as it takes to tell what it holds, in memory that does not
// grow with the file. The position afterwards is wherever the reading stopped.
ExistingOutput ClassifyExistingOutput(File& file, PageMemory& pages);

}  // namespace zentrel
