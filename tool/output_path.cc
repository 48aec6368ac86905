#include "tool/output_path.h"

namespace zentrel {
namespace {

// Everything up to and including the last separator; empty when there is none.
NativeString DirectoryPart(const NativeString& path) {
  const auto cut = path.rfind(PathSeparator);
  return cut == NativeString::npos ? NativeString() : path.substr(0, cut + 1);
}

}  // namespace

NativePath DefaultOutputPath(const NativePath& argument0, const std::optional<NativePath>& runningExecutable) {
  NativeString directory = DirectoryPart(argument0.native());
  if (directory.empty() && runningExecutable) directory = DirectoryPart(runningExecutable->native());
  return NativePath(directory + NativePath("zentrel.cache.hdr").native());
}

}  // namespace zentrel
