#pragma once

#include <optional>
#include <vector>

#include "platform/environment.h"
#include "platform/file_identity.h"
#include "platform/input_file.h"
#include "platform/native_path.h"

namespace zentrel {

// Which standard streams write into `file`, a file that the run reads (a cache): a program writes nothing
// to such a stream, or `>> cache` and `1<> cache` would put its report into the cache, after its end or
// over its header. Only files the system tells apart count.
struct StreamsIntoFile {
  bool output = false;
  bool error = false;
};

inline StreamsIntoFile StandardStreamsInto(const FileSystem& files, const std::optional<FileIdentity>& file) {
  if (!file) return {};
  const StandardStreamFiles streams = files.StandardStreams();
  return {streams.output && *streams.output == *file, streams.error && *streams.error == *file};
}

// The first of `paths` that standard output writes into, each told without opening it (IdentityAt), for a
// program that must know before it writes anything, though it reads its files one after another.
struct FileOutputGoesInto {
  const NativePath* path = nullptr;  // none of them
  bool errorsToo = false;            // standard error writes into it as well
};

inline FileOutputGoesInto FirstFileOutputGoesInto(const FileSystem& files, const std::vector<NativePath>& paths) {
  if (!files.StandardStreams().output) return {};  // nothing the system tells (Windows: a console, a pipe)
  for (const NativePath& path : paths) {
    if (const StreamsIntoFile into = StandardStreamsInto(files, InputIdentity(files, path)); into.output) {
      return {&path, into.error};
    }
  }
  return {};
}

}  // namespace zentrel
