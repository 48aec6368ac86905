#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/name_case.h"
#include "unpack/key_set.h"

namespace zentrel::unpack {

// Gives every entry a path of its own inside the output folder, so that no two entries are written to the
// same file and no file stands where another entry needs a folder. Paths are claimed in entry order: the
// first entry keeps its path, and a later one that would share it gets " (2)", " (3)", ... added to its file
// name before the extension ("notes.md", "notes (2).md"). A folder that would have to be where an earlier
// entry's file is gets the same kind of suffix, for that entry and every later one in it.
//
// With a `fold` (Windows, whose names ignore case) two paths that differ only in case as it folds them count
// as the same; the first spelling of a folder is kept for all entries in it.
//
// A claimed path is remembered by a 64-bit hash of it, which keeps the memory per entry small and fixed; two
// different paths whose hashes meet (about once in 10^19 pairs) cost one needless suffix, never an overwrite.
class NameClaims {
 public:
  explicit NameClaims(CaseFold fold) : fold_(fold) {}

  // Room for the paths of `entries` entries without growing, `inFolders` of them below a folder: a set
  // sized ahead never holds its old and its new array at once, nor twice the room it needs.
  void Reserve(std::size_t entries, std::size_t inFolders = 0) {
    files_.Reserve(entries);
    folders_.Reserve(inFolders);
  }

  // The path that `components` (folders, then the file) is written to; `renamed` tells whether it differs.
  std::vector<std::u16string> Claim(const std::vector<std::u16string>& components, bool& renamed);

  // Another file name for `components`, a path that Claim gave, in the same folder: the next suffix that no
  // entry has claimed. For a file system that takes two names as one where the folding did not (a name
  // this run claimed as new turned out to be a file it wrote).
  std::u16string ClaimAnother(const std::vector<std::u16string_view>& components);

 private:
  std::uint64_t Key(std::uint64_t parent, std::u16string_view component) const;
  // The first of `name` with " (2)", " (3)", ... in the folder `parent` that is free; `key` becomes its key.
  std::u16string FirstFreeSuffix(std::uint64_t parent, const std::u16string& name, bool isFile, std::uint64_t& key);
  bool Taken(std::uint64_t key, bool isFile) const {
    return files_.Contains(key) || (isFile && folders_.Contains(key));
  }

  CaseFold fold_;
  KeySet files_;
  KeySet folders_;
  // Folder key -> the spelling claimed first, kept only where case is folded: without folding a key stands
  // for one spelling only, and a cache of many folders then keeps nothing but their keys.
  std::unordered_map<std::uint64_t, std::u16string> folderSpellings_;
  // Path key -> the suffix at which the last search for a free path ended, for paths claimed more than once.
  std::unordered_map<std::uint64_t, int> nextFileSuffix_;
  std::unordered_map<std::uint64_t, int> nextFolderSuffix_;
};

}  // namespace zentrel::unpack
