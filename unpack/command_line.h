#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path.h"

namespace zentrel::unpack {

inline constexpr std::string_view ProgramName = "zentrel-unpack";

enum class Mode { Extract, List, Test };

// What happens to a file that already exists where an entry is to be written.
enum class ExistingFiles {
  Report,     // left alone and reported; the run ends with status 1
  Keep,       // -n: left alone without complaint
  Overwrite,  // -o: replaced by the entry
};

struct Request {
  Mode mode = Mode::Extract;
  ExistingFiles existing = ExistingFiles::Report;
  std::optional<NativePath> directory;  // -d DIR
  bool json = false;
  bool help = false;
  bool version = false;
  NativePath cache;
  std::vector<NativePath> patterns;
};

// Reads the arguments after argument 0: options anywhere, the first other argument the cache, the rest
// patterns; "--" makes every later argument a cache or pattern. Nothing, with `problem` saying why, for an
// unknown option, -d without its folder, options that exclude one another, or no cache.
std::optional<Request> ParseCommandLine(const std::vector<NativePath>& arguments, std::string& problem);

std::string_view UsageLine();
std::string_view HelpText();

// The folder a cache is extracted into when -d does not say: in `base`, named after the cache without its
// extension ("sample.zcache" -> "sample"); a cache without an extension gets ".unpacked" added, so that
// the folder can never be the cache itself.
NativePath DefaultDirectory(const NativePath& cache, const NativePath& base);

}  // namespace zentrel::unpack
