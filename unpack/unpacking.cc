#include "unpack/unpacking.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "index/cache_index.h"
#include "index/problem_text.h"
#include "platform/name_case.h"
#include "platform/path_text.h"
#include "platform/read_ahead_file.h"
#include "text/name_text.h"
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
#include "zentrel/version.h"

namespace zentrel::unpack {
namespace {

constexpr int ExitFine = 0;
constexpr int ExitIncomplete = 1;
constexpr int ExitBadUsage = 2;

void PrintError(Console& console, std::string_view text) {
  console.PrintErrorText(std::string(ProgramName) + ": " + std::string(text) + "\n");
}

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
      : request_(request), files_(env.files), console_(env.console), pages_(env.pages) {}

  int Run() {
    std::optional<LoadedCache> cache = Load();
    if (!cache) return ExitIncomplete;
    RunRecord record = Plan(*cache);
    if (!Act(*cache, record)) return ExitIncomplete;
    return Report(cache->index, record);
  }

 private:
  // What zentrel-inspect says of a cache that does not open or load, it says here too.
  std::optional<LoadedCache> Load() {
    const std::string shownCache = PathText(request_.cache);
    LoadedCache cache;
    cache.file = files_.OpenForReading(request_.cache);
    if (!cache.file) {
      std::string problem = shownCache + ": cannot open the file";
      if (const std::string reason = files_.LastOpenError(); !reason.empty()) problem += ": " + reason;
      PrintError(console_, problem);
      return std::nullopt;
    }
    cache.fileBytes = cache.file->SizeHint();
    ReadAheadFile reads(*cache.file, cache.file->IsRegular());
    LoadProblem problem;
    if (!cache.index.Load(reads, problem, pages_)) {
      PrintError(console_, shownCache + ": cannot load the index: " +
                               LoadProblemText(problem, cache.index.header, cache.fileBytes, cache.file->LastError()));
      return std::nullopt;
    }
    if (cache.index.header.version() != IndexVersionCurrent) {
      PrintError(console_, shownCache + ": the index has an unknown version, so its entries cannot be read");
      incomplete_ = true;
    }
    return cache;
  }

  RunRecord Plan(const LoadedCache& cache) {
    std::vector<EntryPattern> patterns;
    for (const NativePath& pattern : request_.patterns) patterns.push_back(ParseEntryPattern(Utf16OfArgument(pattern)));
    const Selection selection = SelectEntries(cache.index.names, patterns);

    RunRecord record;
    record.mode = request_.mode;
    record.cache = PathText(request_.cache);
    for (const std::size_t i : selection.unmatched) {
      record.unmatched.push_back(PathText(request_.patterns[i]));
      PrintError(console_, "no entry matches " + record.unmatched.back());
      incomplete_ = true;
    }
    record.plans = PlanEntries(cache.index, selection.rows, cache.fileBytes, claims_);
    record.outcomes.resize(record.plans.size());
    // A cache dropped on the program (which then has a console window of its own) is extracted beside
    // itself: the current directory of such a start is nothing the user chose.
    const NativePath base = console_.IsThisProcessesOwn() ? request_.cache.parent_path() : NativePath();
    const NativePath directory = request_.directory ? *request_.directory : DefaultDirectory(request_.cache, base);
    if (request_.mode != Mode::Test) record.directory = PathText(directory);
    record.directoryPath = directory;
    for (std::size_t i = 0; i < record.plans.size(); ++i) {
      if (!record.plans[i].skipped().empty()) record.outcomes.Set(i, {EntryStatus::Skipped, record.plans[i].skipped()});
    }
    return record;
  }

  // Extracts or tests the planned entries; a listing shows the skipped entries in place. False when the
  // output folder cannot be had, which ends the run.
  bool Act(LoadedCache& cache, RunRecord& record) {
    if (request_.mode == Mode::List) return true;
    std::unique_ptr<OutputFolder> root;
    if (request_.mode == Mode::Extract) {
      // No folder is made for nothing: a cache whose entries are all skipped leaves no trace.
      if (std::none_of(record.plans.begin(), record.plans.end(),
                       [](const PlannedEntry& plan) { return plan.skipped().empty(); })) {
        for (std::size_t i = 0; i < record.plans.size(); ++i) ReportProblem(cache.index, record, i, nullptr);
        return true;
      }
      bool created = false;
      PlaceProblem problem = PlaceProblem::None;
      root = files_.OpenOutputFolder(record.directoryPath, created, problem);
      if (!root) {
        PrintError(console_,
                   record.directory + (problem == PlaceProblem::NotAFolder ? ": exists and is not a folder"
                                                                           : ": cannot create or open the folder"));
        return false;
      }
    }
    ForEachInFileOrder(cache, record, root.get());
    return true;
  }

  // Every planned entry in the order its data lies in the cache, so that the reads run forward through
  // the file: written into `root`, or only read to test it when there is no folder.
  void ForEachInFileOrder(LoadedCache& cache, RunRecord& record, OutputFolder* root) {
    ProgressLine progress(console_, record.plans.size(), TotalBytes(record));
    DataCopier copier(*cache.file, progress);
    std::optional<EntryWriter> writer;
    if (root) writer.emplace(*root, request_.existing, cache.file->Identity(), copier, &claims_);
    for (const std::uint32_t i : InFileOrder(record.plans)) {
      PlannedEntry& plan = record.plans[i];
      if (plan.skipped().empty()) {
        record.outcomes.Set(i, writer ? writer->Write(plan, PlannedPath(plan, cache.index))
                                      : copier.OutcomeOf(copier.Copy(plan.offset, plan.byteLength, nullptr),
                                                         EntryStatus::Tested, nullptr));
      }
      ReportProblem(cache.index, record, i, &progress);
      progress.AddEntry();
    }
    progress.Finish();
  }

  int Report(const CacheIndex& index, const RunRecord& record) {
    bool incomplete = incomplete_;
    for (std::size_t i = 0; i < record.outcomes.size(); ++i) {
      incomplete = incomplete || !Succeeded(record.outcomes[i].status);
    }
    TextOutput out(console_);
    if (request_.json) {
      WriteManifestJson(out, record, index);
    } else if (request_.mode == Mode::List) {
      WriteListing(out, record, index);
    } else {
      WriteRenamings(out, record, index);
      WriteSummary(out, record);
    }
    out.Flush();
    if (!console_.FlushOutput()) {
      PrintError(console_, "the output could not be written");
      return ExitIncomplete;
    }
    return incomplete ? ExitIncomplete : ExitFine;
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
                             std::string(StatusName(outcome.status)) + ": " + outcome.Explained());
  }

  const Request& request_;
  FileSystem& files_;
  Console& console_;
  PageMemory& pages_;
  // Every path of the run, as the system compares names; the writer claims another one where the file
  // system takes two names as one that these told apart.
  NameClaims claims_{SystemNameFold()};
  bool incomplete_ = false;  // something was not done as asked, beyond the entries' own outcomes
};

}  // namespace

int RunUnpack(const std::vector<NativePath>& arguments, Environment env) {
  std::string problem;
  const std::optional<Request> request = ParseCommandLine(arguments, problem);
  if (!request) {
    PrintError(env.console, problem);
    env.console.PrintErrorText(std::string(UsageLine()) + "Try 'zentrel-unpack --help' for more.\n");
    return ExitBadUsage;
  }
  if (request->help || request->version) {
    env.console.PrintText(request->help ? HelpText() : "zentrel-unpack " ZENTREL_VERSION "\n");
    return env.console.FlushOutput() ? ExitFine : ExitIncomplete;
  }
  return Unpacking(*request, env).Run();
}

}  // namespace zentrel::unpack
