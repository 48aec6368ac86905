#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "index/cache_index.h"
#include "platform/environment.h"
#include "platform/native_path.h"

namespace zentrel::inspect {

// A file's index as the loader reads it, or why it could not be read.
struct LoadedIndex {
  std::unique_ptr<CacheIndex> index;
  std::optional<std::uint64_t> fileBytes;
  // Which file it was, and whether a pipe: no page is ever written over it.
  std::optional<FileIdentity> identity;
  bool isPipe = false;
  std::string problem;  // empty when the index loaded
  // For a file that holds no index this program reads (UnknownVersionOf): the bytes it holds of the first
  // 132, which --header still shows, since nothing else of it is read.
  std::vector<std::uint8_t> unknownHeader;
  // The same file's header as the store loaded it, when the caller asked for it, the header is whole and
  // its version is of the family (0x10000 to 0x1FFFF), a later revision:
  // what a save (zentrel-hdr) would write of it can still be told, though none of its fields is known.
  std::unique_ptr<CacheIndex> unknownVersionIndex;
  // The file itself, still open, when the caller asked to read on in it (the entries' data).
  std::unique_ptr<OpenFile> file;
};

// Opens `path` and loads its index through the store's loader, its transfer buffer from `pages`. The file
// is closed again unless `keepOpen` asks for it. A file of a version this program does not read gives no
// index, only its problem and its first bytes: its header's fields mean nothing that is known.
LoadedIndex LoadIndex(FileSystem& files, PageMemory& pages, const NativePath& path, bool keepOpen = false,
                      bool keepUnknownVersion = false);

}  // namespace zentrel::inspect
