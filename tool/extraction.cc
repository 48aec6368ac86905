#include "tool/extraction.h"

#include <memory>

#include "index/cache_index.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/read_ahead_file.h"
#include "platform/system_file.h"
#include "tool/output_path.h"

namespace zentrel {
namespace {

constexpr int ExitWritten = 0;
constexpr int ExitFailed = 1;

}  // namespace

int RunExtraction(const std::vector<NativePath>& arguments) {
  if (arguments.size() < 2) {
    PrintMessage("Usage: Drop zentrel cache file to this program\n");
    return ExitFailed;
  }
  const NativePath& cachePath = arguments[1];
  auto index = std::make_unique<CacheIndex>();

  std::optional<FileIdentity> cacheIdentity;
  {
    const std::unique_ptr<SystemFile> cache = SystemFile::OpenForReading(cachePath);
    if (!cache) {
      PrintMessage("Can not open %ws\n", cachePath);
      return ExitFailed;
    }
    ReadAheadFile cacheReads(*cache, cache->IsRegular());
    if (!index->Load(cacheReads)) {
      PrintMessage("Can load header %ws\n", cachePath);
      return ExitFailed;
    }
    cacheIdentity = cache->Identity();
  }

  const NativePath outputPath =
      arguments.size() >= 3 ? arguments[2] : DefaultOutputPath(arguments[0], RunningExecutablePath());
  // Creating the output truncates it: naming the cache itself, by whatever spelling or link, would
  // replace the cache with its index alone.
  if (cacheIdentity && IdentifyExistingFile(outputPath) == cacheIdentity) {
    PrintMessage("Can not open %ws\n", outputPath);
    return ExitFailed;
  }
  std::unique_ptr<SystemFile> output = SystemFile::CreateForReadWrite(outputPath);
  if (!output) {
    PrintMessage("Can not open %ws\n", outputPath);
    return ExitFailed;
  }
  bool saved = index->Save(*output);
  if (!saved) PrintMessage("Can not save file\n");
  // A close that reports lost data is a failed save as well.
  if (!output->Close() && saved) {
    saved = false;
    PrintMessage("Can not save file\n");
  }
  PrintMessage("done\n");
  return saved ? ExitWritten : ExitFailed;
}

}  // namespace zentrel
