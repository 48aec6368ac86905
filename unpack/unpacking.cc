#include "unpack/unpacking.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "index/cache_index.h"
#include "platform/name_case.h"
#include "platform/path_text.h"
#include "platform/read_ahead_file.h"
#include "platform/streams_into_file.h"
#include "text/name_text.h"
#include "text/problem_text.h"
#include "text/text_output.h"
#include "unpack/command_line.h"
#include "unpack/data_copier.h"
#include "unpack/entry_pattern.h"
#include "unpack/entry_plan.h"
#include "unpack/entry_writer.h"
#include "unpack/listing.h"
#include "unpack/manifest.h"
#include "unpack/name_claims.h"
#include "unpack/native_name.h"
#include "unpack/standard_output_file.h"

namespace zentrel::unpack {
namespace {

constexpr int ExitFine = 0;
constexpr int ExitIncomplete = 1;
constexpr int ExitBadUsage = 2;

void PrintError(Console& console, std::string_view text) { zentrel::PrintError(console, ProgramName, text); }

bool Succeeded(EntryStatus status) {
  return status == EntryStatus::Listed || status == EntryStatus::Written || status == EntryStatus::Tested ||
         status == EntryStatus::Kept;
}

// The cache, open, with its index loaded.
struct LoadedCache {
  std::unique_ptr<OpenFile> file;
  std::optional<std::uint64_t> fileBytes;
  CacheIndex index;
};

// One run in four steps: load the index, plan the selected entries, act on them (extract, test, or
// nothing for a listing), report.
class Unpacking {
 public:
  Unpacking(const Request& request, Environment env)
      : request_(request),
        files_(env.files),
        console_(env.console),
        desktop_(env.desktop),
        pages_(env.pages),
        dropped_(desktop_.WindowIsThisProcessesOwn() && !request.directory) {}

  int Run() {
    RunRecord record = Begin();
    std::optional<LoadedCache> cache = Load(record);
    if (!cache) return Fail(record);
    Plan(*cache, record);
    if (!Act(*cache, record)) return Fail(record);
    return Report(*cache, record);
  }

 private:
  // What the run is about, before anything is read: the cache, the mode and the output folder.
  RunRecord Begin() const {
    RunRecord record;
    record.mode = request_.mode;
    record.cache = PathText(request_.cache);
    // A cache dropped on the program (which then has a console window of its own) is extracted beside
    // itself: the current directory of such a start is nothing the user chose.
    const NativePath base = dropped_ ? request_.cache.parent_path() : NativePath();
    const NativePath directory = request_.directory ? *request_.directory : DefaultDirectory(request_.cache, base);
    if (request_.mode == Mode::Extract || request_.mode == Mode::List) record.directory = PathText(directory);
    record.directoryPath = directory;
    return record;
  }

  // What zentrel-inspect says of a cache that does not open or load, or that holds no index it reads, it
  // says here too. A pipe is refused for all but a listing before anything is written.
  std::optional<LoadedCache> Load(RunRecord& record) {
    LoadedCache cache;
    cache.file = OpenInput(files_, request_.cache);
    if (!cache.file) {
      std::string problem = "cannot open the file";
      if (const std::string reason = files_.LastOpenError(); !reason.empty()) problem += ": " + reason;
      record.error = record.cache + ": " + problem;
      return std::nullopt;
    }
    if (request_.mode != Mode::List && cache.file->IsPipe()) {
      // The index comes first in the file and the entries' data after it, in no order a pipe could be read
      // forward in; what the index's load took in passing is gone.
      record.error = record.cache +
                     ": is a pipe, which can be read only once: its index can be listed (-l), but the entries' data "
                     "cannot be read after it; save the cache to a file first";
      return std::nullopt;
    }
    cache.fileBytes = cache.file->SizeHint();
    LoadProblem problem;
    bool loaded = false;
    {
      ReadAheadFile reads(*cache.file, cache.file->IsRegular());
      loaded = cache.index.Load(reads, problem, pages_);
    }
    if (const std::optional<std::uint32_t> version = UnknownVersionOf(cache.index.header, loaded, problem)) {
      record.error = record.cache + ": " + UnknownVersionText(*version);
      return std::nullopt;
    }
    if (!loaded) {
      record.error = record.cache + ": cannot load the index: " +
                     LoadProblemText(problem, cache.index.header, cache.fileBytes, cache.file->LastError());
      return std::nullopt;
    }
    // Of the index, a run reads the entries and their names alone: the rest goes before the plans and the
    // sets of the run take its room.
    cache.index.leadWords = {};
    cache.index.trailWords = {};
    cache.index.extents = {};
    return cache;
  }

  void Plan(const LoadedCache& cache, RunRecord& record) {
    if (request_.mode == Mode::List && request_.patterns.empty() && request_.exclusions.empty()) {
      record.listsEveryRow = true;
      return;
    }
    const auto parsed = [](const std::vector<NativePath>& arguments) {
      std::vector<EntryPattern> patterns;
      for (const NativePath& pattern : arguments) patterns.push_back(ParseEntryPattern(Utf16OfArgument(pattern)));
      return patterns;
    };
    Selection selection = SelectEntries(cache.index.names, parsed(request_.patterns), parsed(request_.exclusions));
    for (const std::size_t i : selection.unmatched) {
      record.unmatched.push_back(PathText(request_.patterns[i]));
      // A second cache among the patterns: one run reads one cache, and what follows it selects entries.
      const bool aFile = files_.Exists(request_.patterns[i]);
      PrintError(console_,
                 "no entry matches " + record.unmatched.back() +
                     (aFile ? " (a file: one run reads one CACHE, and the arguments after it are patterns)" : ""));
      incomplete_ = true;
    }
    if (request_.mode == Mode::List) {
      record.listed = std::move(selection.rows);
      return;
    }
    const bool toFiles = request_.mode != Mode::ToStandardOutput;
    record.plans =
        PlanEntries(cache.index, selection.rows, cache.fileBytes, toFiles ? &claims_ : nullptr, request_.partial);
    record.outcomes.resize(record.plans.size());
    for (std::size_t i = 0; i < record.plans.size(); ++i) {
      if (!record.plans[i].skipped().empty()) record.outcomes.Set(i, {EntryStatus::Skipped, record.plans[i].skipped()});
    }
  }

  // Extracts or tests the planned entries; a listing shows the skipped entries in place. False when the
  // output folder cannot be had, which ends the run.
  bool Act(LoadedCache& cache, RunRecord& record) {
    if (request_.mode == Mode::List) return true;
    std::unique_ptr<OutputFolder> cacheFolder;  // a drop's: where its new folder is made; outlives it
    std::unique_ptr<OutputFolder> root;
    if (request_.mode == Mode::Extract) {
      // No folder is made for nothing: a cache whose entries are all skipped leaves no trace.
      if (std::none_of(record.plans.begin(), record.plans.end(),
                       [](const PlannedEntry& plan) { return plan.skipped().empty(); })) {
        for (std::size_t i = 0; i < record.plans.size(); ++i) ReportProblem(cache.index, record, i, nullptr);
        return true;
      }
      root = dropped_ ? NewFolderBesideTheCache(record, cacheFolder) : OpenFolder(record);
      if (!root) return false;
    }
    ForEachInFileOrder(cache, record, root.get());
    // A folder the run made and then put nothing into goes again, as one never made for nothing.
    if (root) root->RemoveIfEmpty();
    return true;
  }

  // The folder that -d names, or the default one in the current directory: created when missing, and
  // reached as any path the user names is, links on the way followed.
  std::unique_ptr<OutputFolder> OpenFolder(RunRecord& record) {
    bool created = false;
    PlaceProblem problem = PlaceProblem::None;
    std::unique_ptr<OutputFolder> folder = files_.OpenOutputFolder(record.directoryPath, created, problem);
    if (!folder) {
      record.error = record.directory + (problem == PlaceProblem::NotAFolder ? ": exists and is not a folder"
                                                                             : ": cannot create or open the folder");
    }
    return folder;
  }

  // A drop's folder is always a new one beside the cache: NAME, or the first of NAME (2), NAME (3)... that
  // nothing stands at, neither a folder nor a file nor a link, as zentrel-inspect's page of a dropped cache
  // is always a new file. A second drop of the same cache so neither replaces files nor leaves them alone,
  // which a person at the desktop could do nothing about. The cache's folder is opened as the user's, a
  // link to it followed; the new folder inside it without following a link.
  std::unique_ptr<OutputFolder> NewFolderBesideTheCache(RunRecord& record, std::unique_ptr<OutputFolder>& cacheFolder) {
    const NativePath base = request_.cache.parent_path();
    bool created = false;
    PlaceProblem problem = PlaceProblem::None;
    cacheFolder = files_.OpenOutputFolder(base.empty() ? NativePath(".") : base, created, problem);
    if (!cacheFolder) {
      record.error = record.directory + ": cannot create or open the folder";
      return nullptr;
    }
    for (unsigned attempt = 1; attempt <= DroppedFolderAttempts; ++attempt) {
      const NativePath directory = DefaultDirectory(request_.cache, base, attempt);
      std::unique_ptr<OutputFolder> folder = cacheFolder->OpenOrCreateFolder(directory.filename().native(), problem);
      if (folder && folder->created()) {
        record.directory = PathText(directory);
        record.directoryPath = directory;
        return folder;
      }
      const bool taken = folder || problem == PlaceProblem::Link || problem == PlaceProblem::NotAFolder ||
                         problem == PlaceProblem::Exists;
      if (!taken) {
        record.error = PathText(directory) + ": cannot create or open the folder";
        return nullptr;
      }
    }
    record.error = record.directory + ": no folder is made: the first " + std::to_string(DroppedFolderAttempts) +
                   " names are taken";
    return nullptr;
  }

  // Every planned entry in the order its data lies in the cache, so that the reads run forward through
  // the file: written into `root`, to standard output (-p), or only read to test it.
  void ForEachInFileOrder(LoadedCache& cache, RunRecord& record, OutputFolder* root) {
    ProgressLine progress(console_, record.plans.size(), TotalBytes(record), !request_.quiet);
    DataCopier copier(*cache.file, progress);
    std::optional<EntryWriter> writer;
    if (root) {
      writer.emplace(*root, request_.existing, cache.file->Identity(), copier, &claims_);
      writer->Reserve(record.plans.size());
    }
    std::optional<StandardOutputFile> standardOutput;
    if (request_.mode == Mode::ToStandardOutput) {
      console_.KeepLineFeedsAsGiven();  // the data as it is, on Windows too
      standardOutput.emplace(console_);
    }
    std::u16string otherPath;
    // The entries whose message waits: while the writer holds replacements, an entry's outcome may still
    // change, and the messages keep the entries' order.
    std::vector<std::uint32_t> unreported;
    const auto reportSettled = [&] {
      if (writer) {
        for (const auto& [entry, failed] : writer->TakeFailures()) record.outcomes.Set(entry, failed);
        if (writer->Holding()) return;
      }
      for (const std::uint32_t entry : unreported) ReportProblem(cache.index, record, entry, &progress);
      unreported.clear();
    };
    for (const std::uint32_t i : InFileOrder(record.plans, cache.index)) {
      const PlannedEntry& plan = record.plans[i];
      if (plan.skipped().empty()) {
        EntryOutcome outcome;
        if (writer) {
          outcome = writer->Write(i, plan, record.plans.PathOf(plan, cache.index), otherPath);
          if (!otherPath.empty()) record.plans.SetPath(plan.row, otherPath);
        } else {
          File* destination = standardOutput ? &*standardOutput : nullptr;
          const EntryStatus whole = destination ? EntryStatus::Written : EntryStatus::Tested;
          outcome = copier.OutcomeOf(copier.Copy(plan.offset, plan.byteLength, destination), whole, nullptr);
        }
        // A cut entry copied as far as the file goes is partial, never written or tested whole.
        const bool copied = outcome.status == EntryStatus::Written || outcome.status == EntryStatus::Tested;
        record.outcomes.Set(i, copied && plan.partial(cache.index) ? PartialOutcome(plan, cache.index) : outcome);
      }
      unreported.push_back(i);
      reportSettled();
      progress.AddEntry();
    }
    if (writer) writer->Settle();
    reportSettled();
    progress.Finish();
  }

  int Report(const LoadedCache& cache, const RunRecord& record) {
    if (request_.mode == Mode::List) return List(cache, record);
    const CacheIndex& index = cache.index;
    bool incomplete = incomplete_;
    for (std::size_t i = 0; i < record.outcomes.size(); ++i) {
      incomplete = incomplete || !Succeeded(record.outcomes[i].status);
    }
    TextOutput out(console_);
    if (request_.json) {
      WriteManifestJson(out, record, index);
    } else if (request_.mode != Mode::ToStandardOutput && !request_.quiet) {
      WriteRenamings(out, record, index);
      WriteSummary(out, record, index);
    }
    return Finish(out, incomplete ? ExitIncomplete : ExitFine);
  }

  // -l plans the entries a block of rows at a time and writes each block as it is planned: a listing keeps
  // the paths' claims, not a plan of every entry, which for a million entries would outweigh the index.
  int List(const LoadedCache& cache, const RunRecord& record) {
    constexpr std::size_t BlockRows = std::size_t{1} << 16;
    TextOutput out(console_);
    const std::size_t rows = record.listsEveryRow ? cache.index.entries.size() : record.listed.size();
    const auto rowAt = [&record](std::size_t i) {
      return record.listsEveryRow ? static_cast<std::uint32_t>(i) : record.listed[i];
    };
    std::optional<ManifestWriter> manifest;
    std::optional<ListingWriter> listing;
    if (request_.json) {
      manifest.emplace(out, record);
    } else {
      listing.emplace(out, cache.index);
      for (std::size_t i = 0; i < rows; ++i) listing->Fit(rowAt(i));
      listing->Begin();
    }
    claims_.Reserve(rows);
    std::vector<std::uint32_t> block;
    for (std::size_t start = 0; start < rows && !out.lost(); start += BlockRows) {
      block.clear();
      for (std::size_t i = start; i < std::min(start + BlockRows, rows); ++i) block.push_back(rowAt(i));
      const EntryPlans plans = PlanEntries(cache.index, block, cache.fileBytes, &claims_, request_.partial);
      for (const PlannedEntry& plan : plans) {
        // A row whose data could not be had is listed all the same, with the reason beside it: the listing
        // is whole, and only what it could not do (a pattern that matched nothing) makes it incomplete.
        const EntryOutcome outcome =
            plan.partial(cache.index)
                ? PartialOutcome(plan, cache.index)
                : EntryOutcome{plan.skipped().empty() ? EntryStatus::Listed : EntryStatus::Skipped, plan.skipped(), {}};
        if (manifest) {
          manifest->Write(plan, plans, outcome, cache.index);
        } else {
          listing->Write(plan, plans);
        }
      }
    }
    if (manifest) {
      manifest->Finish();
    } else {
      listing->Finish();
    }
    return Finish(out, incomplete_ ? ExitIncomplete : ExitFine);
  }

  // A run that ended before its entries could be handled: its message, and with --json the manifest
  // with that message as its "error" and no entries.
  int Fail(RunRecord& record) {
    PrintError(console_, record.error);
    TextOutput out(console_);
    if (request_.json) {
      record.plans.clear();
      record.outcomes = Outcomes();
      WriteManifestJson(out, record, CacheIndex());
    }
    return Finish(out, ExitIncomplete);
  }

  int Finish(TextOutput& out, int status) {
    out.Flush();
    return FlushOutputOrSay(console_, ProgramName) ? status : ExitIncomplete;
  }

  static std::uint64_t TotalBytes(const RunRecord& record) {
    std::uint64_t total = 0;
    for (const PlannedEntry& plan : record.plans) total += plan.skipped().empty() ? plan.byteLength : 0;
    return total;
  }

  // A message on standard error for an entry that was not handled as asked; -n's kept files are no problem.
  void ReportProblem(const CacheIndex& index, const RunRecord& record, std::size_t i, ProgressLine* progress) {
    const EntryOutcome outcome = record.outcomes[i];
    if (Succeeded(outcome.status)) return;
    if (progress) progress->Clear();
    const PlannedEntry& plan = record.plans[i];
    PrintError(console_, "entry " + std::to_string(plan.row) + " " +
                             QuotedNameForMessage(NameUnits(index.names[plan.row])) + ": " +
                             std::string(StatusWords(outcome.status)) + ": " + outcome.Explained());
  }

  const Request& request_;
  FileSystem& files_;
  Console& console_;
  Desktop& desktop_;
  PageMemory& pages_;
  // Every path of the run, as the system compares names; the writer claims another one where the file
  // system takes two names as one that these told apart.
  NameClaims claims_{SystemNameFold()};
  bool incomplete_ = false;  // something was not done as asked, beyond the entries' own outcomes
  // The cache was dropped on the program: extracted into a new folder beside it.
  const bool dropped_;
};

// The run for one cache, once the command line is sound. Standard output that goes into the cache is
// refused in every mode, before anything is written to it.
int UnpackCache(const Request& request, Environment env) {
  if (const StreamsIntoFile into = StandardStreamsInto(env.files, InputIdentity(env.files, request.cache));
      into.output) {
    if (!into.error) PrintError(env.console, OutputIntoFileText(PathText(request.cache)));
    return ExitIncomplete;
  }
  return Unpacking(request, env).Run();
}

// Several files dropped on the program together arrive as its arguments, with nothing else: on a console
// window of the program's own, each of them is a cache, not a pattern.
bool DroppedTogether(const std::vector<NativePath>& arguments, const Request& request, const Desktop& desktop) {
  return !request.patterns.empty() && arguments.size() == request.patterns.size() + 2 &&
         desktop.WindowIsThisProcessesOwn();
}

}  // namespace

int RunUnpack(const std::vector<NativePath>& arguments, Environment env) {
  std::string problem;
  const std::optional<Command> command = ParseCommandLine(arguments, problem);
  if (!command) return AnswerBadUsage(env.console, Program(), problem);
  if (const Question* question = std::get_if<Question>(&*command)) {
    return AnswerQuestion(env.console, Program(), *question);
  }
  const Request& request = std::get<Request>(*command);
  if (request.mode == Mode::ToStandardOutput && env.console.OutputIsTerminal()) {
    PrintError(env.console,
               "-p writes the entries' data to standard output, which is a terminal here: "
               "send it to a file or a pipe (> FILE, | PROGRAM)");
    return ExitBadUsage;
  }
  // The data of -p and the manifest of --json are products that a closed standard output would lose; the
  // text report is for people, and the status tells the outcome of the work whoever reads it.
  const bool toStandardOutput = request.mode == Mode::ToStandardOutput;
  if ((toStandardOutput || request.json) && env.console.OutputClosedAtStart()) {
    PrintError(env.console, ClosedOutputText(toStandardOutput ? "the entries' data" : "the manifest"));
    return ExitIncomplete;
  }
  if (DroppedTogether(arguments, request, env.desktop)) {
    // One after the other, each with its summary; the run's status is the worst of theirs.
    int status = ExitFine;
    std::vector<NativePath> caches = request.patterns;
    caches.insert(caches.begin(), request.cache);
    for (const NativePath& cache : caches) {
      Request one = request;
      one.cache = cache;
      one.patterns.clear();
      status = std::max(status, UnpackCache(one, env));
    }
    return status;
  }
  return UnpackCache(request, env);
}

}  // namespace zentrel::unpack
