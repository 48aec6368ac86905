#include "hdr/extraction.h"

#include <memory>
#include <string>

#include "cli/program_front.h"
#include "hdr/output_path.h"
#include "index/cache_index.h"
#include "index/output_guard.h"
#include "platform/path_text.h"
#include "platform/read_ahead_file.h"
#include "platform/staged_output.h"
#include "platform/streams_into_file.h"
#include "text/problem_text.h"

namespace zentrel::hdr {
namespace {

constexpr int ExitWritten = 0;
constexpr int ExitFailed = 1;

constexpr std::string_view NameAnother = "; name another output";

// One run, with the environment it reaches the system through.
class Extraction {
 public:
  explicit Extraction(Environment env)
      : files_(env.files), console_(env.console), desktop_(env.desktop), pages_(env.pages) {}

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
      // An index of a version the store does not read is extracted as its header alone, four of its
      // fields refreshed, as the save does for any index.
      LoadProblem problem;
      if (!LoadedOrHeaderAlone(index->Load(cacheReads, problem, pages_), problem)) {
        console_.PrintMessage("Can load header %ws\n", cachePath);
        return ExitFailed;
      }
      cacheFile = {.identity = cache->Identity(), .isPipe = cache->IsPipe()};
    }
    // The loader takes the index as it stands; the flag says that whoever wrote it did not finish.
    if (index->header.version() == IndexVersionCurrent && (index->header.flags() & FlagSaveInProgress) != 0) {
      Explain(
          "the cache's index has its save-in-progress flag set: a save of it did not finish, so it may be "
          "incomplete; it is extracted as it stands");
    }

    std::optional<NativePath> outputPath;
    if (arguments.size() >= 3) {
      outputPath = arguments[2];
    } else {
      outputPath = DefaultOutputPath(arguments[0], files_.RunningExecutablePath());
      if (!outputPath) return CannotOpen(NativePath(DefaultOutputName));
    }

    // What stands at the output is opened without a byte of it changing, and every reason to refuse it is
    // checked on the open file itself (a check of the path before a create would race with the file
    // system). The save is prepared first, so that a leftover of this very save, cut short while it wrote
    // in place, is known by the first sector the save writes first.
    std::unique_ptr<StagedOutput> output = files_.StageOutput(*outputPath);
    if (!output) return CannotOpen(*outputPath, files_.LastOpenError());
    const bool prepared = index->PrepareSave();
    FirstSector thisSave;
    const bool thisSaveKnown = prepared && index->FirstSectorOfSave(pages_, thisSave);
    {
      const std::string refusal = WhyRefused(output->existing(), cacheFile, thisSaveKnown ? &thisSave : nullptr);
      if (!refusal.empty()) {
        output->Abandon();
        console_.PrintMessage("Can not open %ws\n", *outputPath);
        Explain(refusal);
        return ExitFailed;
      }
    }
    if (!prepared) return SaveFailed({});

    // The index goes to a new file beside the output, which takes the output's place once it is whole and
    // on the device: the output's path holds the earlier file or the finished index, whatever stops the
    // run. Where the folder takes no new file, the save writes over the earlier file in an order that
    // leaves it recognisable at every point.
    const StagedWrite written = WriteStaged(*output, [&](File& file) { return index->WritePrepared(file, pages_); });
    switch (written) {
      case StagedWrite::Written:
        console_.PrintMessage("done\n");
        return ExitWritten;
      case StagedWrite::NotStarted:
        return CannotOpen(*outputPath, output->LastError());
      case StagedWrite::Changed:
        return SaveFailed(
            "the output was replaced or removed while the index was written; what stands there now is kept");
      case StagedWrite::WriteFailed:
        return SaveFailed({});
      case StagedWrite::PlaceFailed:
        return SaveFailed("the index could not be put in the output's place: " + output->LastError());
    }
    return SaveFailed({});
  }

 private:
  int CannotOpen(const NativePath& path, const std::string& reason = {}) {
    console_.PrintMessage("Can not open %ws\n", path);
    if (!reason.empty()) Explain("the output cannot be opened: " + reason);
    return ExitFailed;
  }

  int SaveFailed(const std::string& reason) {
    console_.PrintMessage("Can not save file\n");
    if (!reason.empty()) Explain(reason);
    console_.PrintMessage("done\n");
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

  // One line on standard error, below the messages, that says what the message means.
  void Explain(std::string_view text) { PrintError(console_, "zentrel-hdr", text); }

  // Why the file opened as the output (null: none stands there) may not be written over, and what to do;
  // empty when it may. Never the cache or a standard stream. Two files dropped onto the tool arrive as cache and
  // output, so the second may be another cache, which is never overwritten, nor is anything else of the
  // index family but an earlier extraction, nor a file that cannot be told apart from one. When a person
  // dropped them (the console is the program's own), the second may be any document: only an earlier
  // extraction is replaced then.
  std::string WhyRefused(OpenFile* output, const CacheFile& cache, const FirstSector* thisSave) {
    // Checked for a new output too: nothing can be told apart from a cache of unknown identity.
    if (!cache.isPipe && !cache.identity) {
      return "the system cannot tell which file the cache is, so any output might be the cache itself";
    }
    if (output == nullptr) return {};
    OpenFile& existing = *output;
    const std::optional<FileIdentity> identity = existing.Identity();
    const std::string nameAnother(NameAnother);
    if (identity && !MayReplace(cache, identity, {})) {
      return "the output is the cache itself (by another name or a link), which is only read" + nameAnother;
    }
    if (identity && !MayReplace(cache, identity, files_.StandardStreamIdentities())) {
      return "the output is where standard output or standard error goes" + nameAnother;
    }
    if (existing.IsPipe())
      return "the output is a FIFO, socket or pipe, which keeps nothing written to it" + nameAnother;
    if (!existing.IsRegular()) return "the output is a device, which tells nothing of what it holds" + nameAnother;
    if (!identity) return "the system cannot tell which file the output is, so it might be the cache" + nameAnother;
    ReadAheadFile reads(existing, existing.IsRegular());
    const ExistingOutput kind = ClassifyExistingOutput(reads, pages_, thisSave);
    switch (kind.kind) {
      case ExistingOutput::Kind::EarlierExtraction:
      case ExistingOutput::Kind::ThisSaveInterrupted:
        return {};
      case ExistingOutput::Kind::OtherFile:
        if (!desktop_.WindowIsThisProcessesOwn()) return {};
        return "the output is no earlier extraction, and a file dropped together with the cache is replaced only "
               "when it is one; drop the cache alone";
      case ExistingOutput::Kind::Unknown:
        return "the output could not be read to its end, so what it holds is unknown" + nameAnother;
      case ExistingOutput::Kind::Cache:
      case ExistingOutput::Kind::CutCache:
      case ExistingOutput::Kind::OtherVersion:
      case ExistingOutput::Kind::InterruptedSave:
        break;
    }
    return "the output is " + ExistingOutputText(kind) + ", which is never replaced" + nameAnother;
  }

  FileSystem& files_;
  Console& console_;
  Desktop& desktop_;
  PageMemory& pages_;
};

}  // namespace

int RunExtraction(const std::vector<NativePath>& arguments, Environment env) { return Extraction(env).Run(arguments); }

}  // namespace zentrel::hdr
