#include "tool/extraction.h"

#include <memory>

#include "index/cache_index.h"
#include "index/output_guard.h"
#include "platform/path_text.h"
#include "platform/read_ahead_file.h"
#include "platform/streams_into_file.h"
#include "tool/output_path.h"

namespace zentrel::hdr {
namespace {

constexpr int ExitWritten = 0;
constexpr int ExitFailed = 1;

// One run, with the environment it reaches the system through.
class Extraction {
 public:
  explicit Extraction(Environment env) : files_(env.files), console_(env.console), pages_(env.pages) {}

  int Run(const std::vector<NativePath>& arguments) {
    if (arguments.size() < 2) {
      console_.PrintMessage("Usage: Drop zentrel cache file to this program\n");
      return ExitFailed;
    }
    const NativePath& cachePath = arguments[1];
    auto index = std::make_unique<CacheIndex>();

    CacheFile cacheFile;
    {
      const std::unique_ptr<OpenFile> cache = files_.OpenForReading(cachePath);
      if (!cache) return CannotOpen(cachePath);
      if (const StreamsIntoFile into = StandardStreamsInto(files_, cache->Identity()); into.output) {
        return RefuseOutputIntoCache(cachePath, into.error);
      }
      ReadAheadFile cacheReads(*cache, cache->IsRegular());
      if (!index->Load(cacheReads, pages_)) {
        console_.PrintMessage("Can load header %ws\n", cachePath);
        return ExitFailed;
      }
      cacheFile = {.identity = cache->Identity(), .isPipe = cache->IsPipe()};
    }

    std::optional<NativePath> outputPath;
    if (arguments.size() >= 3) {
      outputPath = arguments[2];
    } else {
      outputPath = DefaultOutputPath(arguments[0], files_.RunningExecutablePath());
      if (!outputPath) return CannotOpen(NativePath(DefaultOutputName));
    }

    // The output is opened without truncating it, and every reason to refuse it is checked on the open
    // file itself (a check of the path before a truncating create would race with the file system),
    // before any of its bytes are replaced.
    std::unique_ptr<OpenFile> output = files_.OpenForOutput(*outputPath);
    if (!output) return CannotOpen(*outputPath);
    if (!MayReplace(cacheFile, output->Identity(), files_.StandardStreamIdentities())) {
      return RefuseOutput(std::move(output), *outputPath);
    }
    if (!output->created() && !MayOverwrite(*output)) return RefuseOutput(std::move(output), *outputPath);

    // The save writes over what the file held, in an order that leaves it recognisable at every point.
    bool saved = index->PrepareSave() && index->WritePrepared(*output, pages_);
    // A close that reports lost data is a failed save as well.
    if (!output->Close()) saved = false;
    // A new file is only there after a power cut once its folder's entry is on the device as well.
    if (saved && !output->FlushCreation()) saved = false;
    if (!saved) console_.PrintMessage("Can not save file\n");
    console_.PrintMessage("done\n");
    return saved ? ExitWritten : ExitFailed;
  }

 private:
  int CannotOpen(const NativePath& path) {
    console_.PrintMessage("Can not open %ws\n", path);
    return ExitFailed;
  }

  // Standard output writes into the cache (`>> cache`, `1<> cache`): the run is refused before any message
  // could land in it, and its message goes to standard error instead, unless that writes into the cache too.
  int RefuseOutputIntoCache(const NativePath& cachePath, bool errorsIntoCache) {
    if (!errorsIntoCache) {
      console_.PrintErrorText("Can not open " + PathText(cachePath) +
                              "\nzentrel-hdr: standard output goes into the cache, which is never written: send "
                              "the messages elsewhere\n");
    }
    return ExitFailed;
  }

  // Whether the existing file opened as the output may be written over. Two files dropped onto the tool
  // arrive as cache and output, so the second may be another cache, which is never overwritten, nor is a
  // file that cannot be told apart from one. When a person dropped them (the console is the program's
  // own), the second may be any document: only an earlier extraction is replaced then.
  bool MayOverwrite(OpenFile& output) {
    ReadAheadFile outputReads(output, output.IsRegular());
    switch (ClassifyExistingOutput(outputReads, pages_)) {
      case ExistingOutput::EarlierExtraction:
        return true;
      case ExistingOutput::OtherFile:
        return !console_.IsThisProcessesOwn();
      case ExistingOutput::Cache:
      case ExistingOutput::Unknown:
        return false;
    }
    return false;
  }

  // Refuses the output: it keeps every byte it had, and one that this run created is removed again.
  int RefuseOutput(std::unique_ptr<OpenFile> output, const NativePath& path) {
    const bool created = output->created();
    output->Close();
    output.reset();
    if (created) files_.RemoveFile(path);
    return CannotOpen(path);
  }

  FileSystem& files_;
  Console& console_;
  PageMemory& pages_;
};

}  // namespace

int RunExtraction(const std::vector<NativePath>& arguments, Environment env) { return Extraction(env).Run(arguments); }

}  // namespace zentrel::hdr
