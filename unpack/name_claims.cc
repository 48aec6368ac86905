#include "unpack/name_claims.h"

#include <algorithm>
#include <string>

namespace zentrel::unpack {
namespace {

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

std::uint64_t NameClaims::Key(std::uint64_t parent, std::u16string_view component) const {
  // FNV-1a over the folded units, seeded with the folder's own key and mixed on the way out.
  std::uint64_t hash = 0xCBF29CE484222325ull ^ parent;
  for (const char16_t unit : component) hash = (hash ^ (fold_ ? fold_(unit) : unit)) * 0x100000001B3ull;
  hash ^= hash >> 31;
  hash *= 0x7FB5D329728EA185ull;
  return hash ^ (hash >> 27);
}

std::u16string NameClaims::FirstFreeSuffix(std::uint64_t parent, const std::u16string& name, bool isFile,
                                           std::uint64_t& key) {
  // The search goes on where the last one for this path stopped: a suffix found taken stays taken, so a
  // cache that names a million entries alike costs a million steps, not half a million million.
  const std::uint64_t wanted = Key(parent, name);
  int& next = (isFile ? nextFileSuffix_ : nextFolderSuffix_)[wanted];
  for (int n = std::max(next, 2);; ++n) {
    std::u16string candidate = WithSuffix(name, n, isFile);
    key = Key(parent, candidate);
    if (!Taken(key, isFile)) {
      next = n;
      return candidate;
    }
  }
}

std::vector<std::u16string> NameClaims::Claim(const std::vector<std::u16string>& components, bool& renamed) {
  renamed = false;
  std::vector<std::u16string> claimed;
  claimed.reserve(components.size());
  std::uint64_t parent = 0;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool isFile = i + 1 == components.size();
    std::u16string candidate = components[i];
    std::uint64_t key = Key(parent, candidate);
    if (Taken(key, isFile)) candidate = FirstFreeSuffix(parent, components[i], isFile, key);
    if (isFile) {
      files_.Insert(key);
    } else {
      folders_.Insert(key);
      if (fold_) candidate = folderSpellings_.try_emplace(key, std::move(candidate)).first->second;
    }
    if (candidate != components[i]) renamed = true;
    claimed.push_back(std::move(candidate));
    parent = key;
  }
  return claimed;
}

std::u16string NameClaims::ClaimAnother(const std::vector<std::u16string_view>& components) {
  std::uint64_t parent = 0;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) parent = Key(parent, components[i]);
  std::uint64_t key = 0;
  std::u16string name = FirstFreeSuffix(parent, std::u16string(components.back()), /*isFile=*/true, key);
  files_.Insert(key);
  return name;
}

}  // namespace zentrel::unpack
