#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "index/cache_index.h"

namespace zentrel::inspect {

// One folder of the entries' names, with what the entries below it take, at any depth.
struct Folder {
  static constexpr std::uint32_t NoFolder = UINT32_MAX;
  std::uint32_t parent = NoFolder;  // the whole (folder 0) has none
  std::uint32_t row = 0;            // an entry whose name holds the folder's path
  std::uint16_t end = 0;            // the path: the first `end` units of that entry's name
  std::uint16_t depth = 0;          // 0 for the whole, 1 for a folder at the top
  std::uint32_t entries = 0;
  std::uint64_t bytes = 0;
  std::uint64_t blocks = 0;  // 0 when the block size is 0
};

// Where the space of an index goes by folder, as du and ncdu show it of a disk. A name is split at each
// '/', or at each '\' when it holds no '/' (a name written on Windows); what comes before a separator is
// a folder, what comes after the last one is the entry's own. Every separator counts, so "a//b" lies in
// the folder "a/" within "a", and "/etc/x" in "/etc" within the folder "" at the top: a name's units are
// shown as they stand, never tidied.
struct FolderTree {
  std::vector<Folder> folders;  // folder 0 is the whole: every entry
  // The folders in the order a report shows them: each before those inside it, and folders of the same
  // parent largest first (by blocks, then bytes, then entries, then path).
  std::vector<std::uint32_t> shown;
  bool blocksKnown = false;  // the block size is not 0
};

// The folders of `index`'s names down to `maxDepth` (every depth when none); deeper folders count in the
// one above them at `maxDepth`. Throws std::bad_alloc when the folders do not fit in memory.
FolderTree BuildFolderTree(const CacheIndex& index, std::optional<std::size_t> maxDepth);

// The path of folder `folder` as its units stand in the name: empty for the whole.
std::u16string_view FolderPath(const FolderTree& tree, const CacheIndex& index, std::uint32_t folder);

// Its own part of that path, after the folder it lies in and the separator: empty for the whole.
std::u16string_view FolderPart(const FolderTree& tree, const CacheIndex& index, std::uint32_t folder);

}  // namespace zentrel::inspect
