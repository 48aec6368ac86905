#include "hdr/output_path.h"

namespace zentrel::hdr {
namespace {

// Everything up to and including the last separator; empty when there is none.
NativeString DirectoryPart(const NativeString& path) {
  const auto cut = path.rfind(PathSeparator);
  return cut == NativeString::npos ? NativeString() : path.substr(0, cut + 1);
}

}  // namespace

std::optional<NativePath> DefaultOutputPath(const NativePath& argument0,
                                            const std::optional<NativePath>& runningExecutable) {
  NativeString directory = DirectoryPart(argument0.native());
  if (directory.empty() && runningExecutable) directory = DirectoryPart(runningExecutable->native());
  if (directory.empty()) return std::nullopt;
  return NativePath(directory + NativePath(DefaultOutputName).native());
}

}  // namespace zentrel::hdr
