#pragma once

#include <memory>
#include <optional>

#include "platform/environment.h"
#include "platform/file_identity.h"
#include "platform/native_path.h"

namespace zentrel {

// A file to read named "-" is standard input, as for most programs that read files: a cache piped in, or
// redirected (< cache.zcache). A file of that name is reached as ./-.
inline bool NamesStandardInput(const NativePath& path) { return path.native() == NativePath("-").native(); }

// The file to read that `path` names: standard input for "-", the file at the path otherwise.
inline std::unique_ptr<OpenFile> OpenInput(FileSystem& files, const NativePath& path) {
  return NamesStandardInput(path) ? files.OpenStandardInput() : files.OpenForReading(path);
}

// Which file `path` names, told without opening it (FileSystem::IdentityAt), standard input for "-".
inline std::optional<FileIdentity> InputIdentity(const FileSystem& files, const NativePath& path) {
  return NamesStandardInput(path) ? files.StandardInputIdentity() : files.IdentityAt(path);
}

}  // namespace zentrel
