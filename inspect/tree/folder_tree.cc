#include "inspect/tree/folder_tree.h"

#include <algorithm>
#include <new>

#include "inspect/model/block_ranges.h"
#include "text/name_text.h"

namespace zentrel::inspect {
namespace {

// The separator of one name: '/' where it has one, '\' otherwise.
char16_t SeparatorOf(std::u16string_view name) { return name.find(u'/') != std::u16string_view::npos ? u'/' : u'\\'; }

// Finds a folder by its parent and its own part of the path, by open addressing in a table of folder
// numbers, each slot with the high half of its folder's hash beside it (which also places it, so that the
// table grows without a name read again): a probe compares a name only when
// the hashes agree, and so rarely reads a folder or a name from elsewhere in memory. A million folders cost
// 16 bytes each here, where a map of strings would cost several times that.
class FolderFinder {
 public:
  FolderFinder(std::vector<Folder>& folders, const NameTable& names) : folders_(folders), names_(names) {
    slots_.assign(1024, Empty);
  }

  // The folder `part` inside `parent`, made when it is new: `part` lies in the name of `row` and ends at
  // unit `end`.
  std::uint32_t Find(std::uint32_t parent, std::uint32_t row, std::size_t end, std::u16string_view part) {
    const std::uint64_t hash = Hash(parent, part);
    const std::uint64_t tag = hash & TagMask;
    std::size_t slot = (hash >> 32) & (slots_.size() - 1);
    while (slots_[slot] != Empty) {
      const auto found = static_cast<std::uint32_t>(slots_[slot]);
      if ((slots_[slot] & TagMask) == tag && folders_[found].parent == parent && PartOf(found) == part) return found;
      slot = (slot + 1) & (slots_.size() - 1);
    }
    if (folders_.size() >= Folder::NoFolder - 1) throw std::bad_alloc();
    const auto made = static_cast<std::uint32_t>(folders_.size());
    folders_.push_back({.parent = parent,
                        .row = row,
                        .end = static_cast<std::uint16_t>(end),
                        .depth = static_cast<std::uint16_t>(folders_[parent].depth + 1)});
    slots_[slot] = tag | made;
    if (++used_ * 2 > slots_.size()) Grow();
    return made;
  }

 private:
  static constexpr std::uint64_t Empty = UINT64_MAX;
  static constexpr std::uint64_t TagMask = 0xFFFFFFFF00000000ull;

  static std::uint64_t Hash(std::uint32_t parent, std::u16string_view part) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ parent;
    for (char16_t unit : part) hash = (hash ^ unit) * 0x100000001B3ull;
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 32);
  }

  // The folder's own part of its path: after its parent's path and the separator.
  std::u16string_view PartOf(std::uint32_t folder) const {
    const Folder& f = folders_[folder];
    const std::size_t start = f.parent == 0 ? 0 : folders_[f.parent].end + 1;
    return names_[f.row].substr(start, f.end - start);
  }

  void Grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, Empty);
    old.swap(slots_);
    for (const std::uint64_t entry : old) {
      if (entry == Empty) continue;
      std::size_t slot = (entry >> 32) & (slots_.size() - 1);  // the tag is the hash's high half
      while (slots_[slot] != Empty) slot = (slot + 1) & (slots_.size() - 1);
      slots_[slot] = entry;
    }
  }

  std::vector<Folder>& folders_;
  const NameTable& names_;
  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
};

// Adds one entry to its folder and every folder above it.
void Count(std::vector<Folder>& folders, std::uint32_t folder, std::uint64_t bytes, std::uint64_t blocks) {
  for (; folder != Folder::NoFolder; folder = folders[folder].parent) {
    Folder& f = folders[folder];
    ++f.entries;
    f.bytes += bytes;
    f.blocks += blocks;
  }
}

// The folders in the order they are shown: depth first, each parent's children largest first.
std::vector<std::uint32_t> ShownOrder(const FolderTree& tree, const CacheIndex& index) {
  const std::vector<Folder>& folders = tree.folders;
  // Children grouped by parent in two passes of counts (each folder's children then begin at
  // firstChild[folder] and end at firstChild[folder + 1]), and each group sorted on its own: most folders
  // have a child or two, and one sort of all of them by parent first read the folders at random.
  std::vector<std::uint32_t> firstChild(folders.size() + 2, 0);
  for (std::uint32_t i = 1; i < folders.size(); ++i) ++firstChild[folders[i].parent + 2];
  for (std::size_t i = 2; i < firstChild.size(); ++i) firstChild[i] += firstChild[i - 1];
  std::vector<std::uint32_t> children(folders.size() - 1);
  for (std::uint32_t i = 1; i < folders.size(); ++i) children[firstChild[folders[i].parent + 1]++] = i;
  const auto shownFirst = [&](std::uint32_t a, std::uint32_t b) {
    const Folder& x = folders[a];
    const Folder& y = folders[b];
    if (x.blocks != y.blocks) return x.blocks > y.blocks;
    if (x.bytes != y.bytes) return x.bytes > y.bytes;
    if (x.entries != y.entries) return x.entries > y.entries;
    return FolderPart(tree, index, a) < FolderPart(tree, index, b);
  };
  for (std::size_t folder = 0; folder < folders.size(); ++folder) {
    const auto begin = children.begin() + firstChild[folder], end = children.begin() + firstChild[folder + 1];
    if (end - begin > 1) std::sort(begin, end, shownFirst);
  }
  // Depth first without recursion: a name can hold folders 30,000 deep.
  std::vector<std::uint32_t> shown;
  shown.reserve(folders.size());
  std::vector<std::uint32_t> pending{0};
  while (!pending.empty()) {
    const std::uint32_t folder = pending.back();
    pending.pop_back();
    shown.push_back(folder);
    for (std::uint32_t i = firstChild[folder + 1]; i > firstChild[folder]; --i) pending.push_back(children[i - 1]);
  }
  return shown;
}

}  // namespace

FolderTree BuildFolderTree(const CacheIndex& index, std::optional<std::size_t> maxDepth) {
  FolderTree tree;
  tree.folders.push_back({});
  const std::uint32_t blockSize = index.header.blockSize();
  tree.blocksKnown = blockSize != 0;
  {
    // The table that finds the folders goes before they are put in order: 8 bytes a slot, two slots a
    // folder, which the order's lists would otherwise join at the peak.
    FolderFinder finder(tree.folders, index.names);
    for (std::size_t row = 0; row < index.entries.size(); ++row) {
      const std::u16string_view name = NameUnits(index.names[row]);
      const char16_t separator = SeparatorOf(name);
      std::uint32_t folder = 0;
      std::size_t start = 0;
      for (std::size_t depth = 1; !maxDepth || depth <= *maxDepth; ++depth) {
        const std::size_t end = name.find(separator, start);
        if (end == std::u16string_view::npos) break;
        folder = finder.Find(folder, static_cast<std::uint32_t>(row), end, name.substr(start, end - start));
        start = end + 1;
      }
      const EntryRecord& entry = index.entries[row];
      Count(tree.folders, folder, entry.byteLength, tree.blocksKnown ? EntryBlocks(entry, blockSize).count : 0);
    }
  }
  tree.shown = ShownOrder(tree, index);
  return tree;
}

std::u16string_view FolderPath(const FolderTree& tree, const CacheIndex& index, std::uint32_t folder) {
  if (folder == 0) return {};
  const Folder& f = tree.folders[folder];
  return index.names[f.row].substr(0, f.end);
}

std::u16string_view FolderPart(const FolderTree& tree, const CacheIndex& index, std::uint32_t folder) {
  if (folder == 0) return {};
  const Folder& f = tree.folders[folder];
  const std::size_t start = f.parent == 0 ? 0 : tree.folders[f.parent].end + 1;
  return index.names[f.row].substr(start, f.end - start);
}

}  // namespace zentrel::inspect
