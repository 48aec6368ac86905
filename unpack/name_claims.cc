#include "unpack/name_claims.h"

#include <algorithm>
#include <string>

namespace zentrel {
namespace {

// Folds the letters whose case Windows ignores that names use most: ASCII, Latin-1, Greek and Cyrillic. A
// pair that this misses and the system does not is still never overwritten: the second file finds the first
// one existing.
char16_t FoldCase(char16_t unit) {
  if (unit >= u'A' && unit <= u'Z') return static_cast<char16_t>(unit + 0x20);
  if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) return static_cast<char16_t>(unit + 0x20);
  if (unit >= 0x391 && unit <= 0x3AB && unit != 0x3A2) return static_cast<char16_t>(unit + 0x20);
  if (unit >= 0x410 && unit <= 0x42F) return static_cast<char16_t>(unit + 0x20);
  if (unit >= 0x400 && unit <= 0x40F) return static_cast<char16_t>(unit + 0x50);
  return unit;
}

// `name` with " (n)" added: before the extension for a file, at the end for a folder.
std::u16string WithSuffix(const std::u16string& name, int n, bool isFile) {
  const std::u16string suffix = u" (" + [n] {
    std::u16string digits;
    for (const char c : std::to_string(n)) digits += static_cast<char16_t>(c);
    return digits;
  }() + u")";
  const std::size_t dot = isFile ? name.rfind(u'.') : std::u16string::npos;
  if (dot == std::u16string::npos || dot == 0) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

}  // namespace

bool NamesIgnoreCase() {
#ifdef _WIN32
  return true;
#else
  return false;
#endif
}

std::uint64_t NameClaims::Key(std::uint64_t parent, const std::u16string& component) const {
  // FNV-1a over the folded units, seeded with the folder's own key and mixed on the way out.
  std::uint64_t hash = 0xCBF29CE484222325ull ^ parent;
  for (const char16_t unit : component) {
    hash = (hash ^ (foldCase_ ? FoldCase(unit) : unit)) * 0x100000001B3ull;
  }
  hash ^= hash >> 31;
  hash *= 0x7FB5D329728EA185ull;
  return hash ^ (hash >> 27);
}

std::vector<std::u16string> NameClaims::Claim(const std::vector<std::u16string>& components, bool& renamed) {
  renamed = false;
  std::vector<std::u16string> claimed;
  claimed.reserve(components.size());
  std::uint64_t parent = 0;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool isFile = i + 1 == components.size();
    std::u16string candidate = components[i];
    const std::uint64_t wanted = Key(parent, candidate);
    std::uint64_t key = wanted;
    const auto taken = [&] { return files_.contains(key) || (isFile && folders_.contains(key)); };
    if (taken()) {
      // The search goes on where the last one for this path stopped: a suffix found taken stays taken, so a
      // cache that names a million entries alike costs a million steps, not half a million million.
      std::unordered_map<std::uint64_t, int>& next = isFile ? nextFileSuffix_ : nextFolderSuffix_;
      int n = std::max(next[wanted], 2);
      for (;; ++n) {
        candidate = WithSuffix(components[i], n, isFile);
        key = Key(parent, candidate);
        if (!taken()) break;
      }
      next[wanted] = n;
    }
    if (isFile) {
      files_.insert(key);
    } else {
      const auto [folder, added] = folders_.try_emplace(key);
      if (added && foldCase_) folder->second = candidate;
      if (foldCase_) candidate = folder->second;
    }
    if (candidate != components[i]) renamed = true;
    claimed.push_back(candidate);
    parent = key;
  }
  return claimed;
}

}  // namespace zentrel
