#include "platform/system/output_directory.h"

#include <cstdio>
#include <random>
#include <vector>

namespace zentrel {

NativeString SystemOutputFolder::PathOf(const NativeString& name) const {
  std::vector<const SystemOutputFolder*> folders;
  std::size_t length = name.size();
  for (const SystemOutputFolder* folder = this; folder; folder = folder->parent_) {
    folders.push_back(folder);
    length += folder->name_.size() + 1;
  }
  if (length > LongestSystemPath) return {};
  NativeString path;
  path.reserve(length);
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    path += (*folder)->name_;
    if (path.empty() || path.back() != PathSeparator) path += PathSeparator;
  }
  return path + name;
}

NativeString TemporaryFileName(unsigned attempt) {
  // One random start a run, then one step an attempt: two runs beside each other rarely meet, and a name
  // that is taken costs one more attempt.
  static const unsigned start = std::random_device()();
  char text[32];
  std::snprintf(text, sizeof text, ".zentrel-unpack-%08x.tmp", start + attempt);
  const std::string_view ascii(text);
  return NativeString(ascii.begin(), ascii.end());
}

}  // namespace zentrel
