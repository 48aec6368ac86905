#include "unpack/unpacking.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "index/cache_index.h"
#include "inspect/name_text.h"
#include "inspect/text_output.h"
#include "platform/console.h"
#include "platform/console_window.h"
#include "platform/name_case.h"
#include "platform/output_directory.h"
#include "platform/read_ahead_file.h"
#include "platform/system_file.h"
#include "platform/terminal.h"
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

namespace zentrel {
namespace {

constexpr int ExitFine = 0;
constexpr int ExitIncomplete = 1;
constexpr int ExitBadUsage = 2;

void PrintError(std::string_view text) {
  PrintErrorText(std::string(UnpackProgramName) + ": " + std::string(text) + "\n");
}

bool Succeeded(EntryStatus status) {
  return status == EntryStatus::Listed || status == EntryStatus::Written || status == EntryStatus::Tested ||
         status == EntryStatus::Kept;
}

class Unpacking {
 public:
  explicit Unpacking(const UnpackRequest& request) : request_(request) {}

  int Run() {
    const std::string shownCache = PathText(request_.cache);
    const std::unique_ptr<SystemFile> cache = SystemFile::OpenForReading(request_.cache);
    if (!cache) {
      PrintError(shownCache + ": cannot open the file");
      return ExitIncomplete;
    }
    const std::optional<std::uint64_t> fileBytes = cache->SizeHint();
    CacheIndex index;
    ReadAheadFile cacheReads(*cache, cache->IsRegular());
    if (!index.Load(cacheReads)) {
      PrintError(shownCache + ": cannot load the index: the file is empty, ends before the tables that its " +
                 "header announces, or a read failed");
      return ExitIncomplete;
    }
    bool incomplete = false;
    if (index.header.version() != IndexVersionCurrent) {
      PrintError(shownCache + ": the index has an unknown version, so its entries cannot be read");
      incomplete = true;
    }

    std::vector<EntryPattern> patterns;
    for (const NativePath& pattern : request_.patterns) patterns.push_back(ParseEntryPattern(Utf16OfArgument(pattern)));
    const Selection selection = SelectEntries(index.names, patterns);

    RunRecord record;
    record.mode = request_.mode;
    record.cache = shownCache;
    for (const std::size_t i : selection.unmatched) {
      record.unmatched.push_back(PathText(request_.patterns[i]));
      PrintError("no entry matches " + record.unmatched.back());
      incomplete = true;
    }
    record.plans = PlanEntries(index, selection.rows, fileBytes, claims_);
    record.outcomes.resize(record.plans.size());
    // A cache dropped on the program (which then has a console window of its own) is extracted beside
    // itself: the current directory of such a start is nothing the user chose.
    const NativePath base = ConsoleIsThisProcessesOwn() ? request_.cache.parent_path() : NativePath();
    const NativePath directory = request_.directory ? *request_.directory : DefaultDirectory(request_.cache, base);
    if (request_.mode != UnpackMode::Test) record.directory = PathText(directory);
    record.directoryPath = directory;

    for (std::size_t i = 0; i < record.plans.size(); ++i) {
      if (!record.plans[i].skipped.empty()) record.outcomes[i] = {EntryStatus::Skipped, record.plans[i].skipped};
    }
    if (request_.mode == UnpackMode::Extract) {
      if (!Extract(*cache, directory, index, record)) return ExitIncomplete;
    } else if (request_.mode == UnpackMode::Test) {
      Test(*cache, index, record);
    }  // a listing shows the skipped entries in place

    for (const EntryOutcome& outcome : record.outcomes) incomplete = incomplete || !Succeeded(outcome.status);
    TextOutput out;
    if (request_.json) {
      WriteManifestJson(out, record, index);
    } else if (request_.mode == UnpackMode::List) {
      WriteListing(out, record, index);
    } else {
      WriteRenamings(out, record, index);
      WriteSummary(out, record);
    }
    out.Flush();
    if (!FlushOutput()) {
      PrintError("the output could not be written");
      return ExitIncomplete;
    }
    return incomplete ? ExitIncomplete : ExitFine;
  }

 private:
  bool Extract(SystemFile& cache, const NativePath& directory, const CacheIndex& index, RunRecord& record) {
    // No folder is made for nothing: a cache whose entries are all skipped leaves no trace.
    if (std::none_of(record.plans.begin(), record.plans.end(),
                     [](const PlannedEntry& plan) { return plan.skipped.empty(); })) {
      for (std::size_t i = 0; i < record.plans.size(); ++i) ReportProblem(index, record, i);
      return true;
    }
    bool created = false;
    PlaceProblem problem = PlaceProblem::None;
    const std::unique_ptr<OutputDirectory> root = OutputDirectory::OpenOrCreate(directory, created, problem);
    if (!root) {
      PrintError(PathText(directory) + (problem == PlaceProblem::NotAFolder ? ": exists and is not a folder"
                                                                            : ": cannot create or open the folder"));
      return false;
    }
    ProgressLine progress(StandardErrorIsTerminal(), record.plans.size(), TotalBytes(record));
    progress_ = &progress;
    DataCopier copier(cache, progress);
    EntryWriter writer(*root, request_.existing, cache.Identity(), copier, &claims_);
    for (const std::size_t i : InFileOrder(record.plans)) {
      if (record.plans[i].skipped.empty()) {
        record.outcomes[i] = writer.Write(record.plans[i], PlannedPath(record.plans[i], index));
      }
      ReportProblem(index, record, i);
      progress.AddEntry();
    }
    progress.Finish();
    progress_ = nullptr;
    return true;
  }

  void Test(SystemFile& cache, const CacheIndex& index, RunRecord& record) {
    ProgressLine progress(StandardErrorIsTerminal(), record.plans.size(), TotalBytes(record));
    progress_ = &progress;
    DataCopier copier(cache, progress);
    for (const std::size_t i : InFileOrder(record.plans)) {
      const PlannedEntry& plan = record.plans[i];
      if (plan.skipped.empty()) {
        switch (copier.Copy(plan.offset, plan.byteLength, nullptr)) {
          case DataCopier::Result::Copied:
            record.outcomes[i] = {EntryStatus::Tested, {}};
            break;
          case DataCopier::Result::EndedEarly:
            record.outcomes[i] = {EntryStatus::Failed, "the file ended before its data did"};
            break;
          default:
            record.outcomes[i] = {EntryStatus::Failed, "its data cannot be read from the cache"};
            break;
        }
      }
      ReportProblem(index, record, i);
      progress.AddEntry();
    }
    progress.Finish();
    progress_ = nullptr;
  }

  static std::uint64_t TotalBytes(const RunRecord& record) {
    std::uint64_t total = 0;
    for (const PlannedEntry& plan : record.plans) total += plan.skipped.empty() ? plan.byteLength : 0;
    return total;
  }

  // A message on standard error for an entry that was not handled as asked; -n's kept files are no problem.
  void ReportProblem(const CacheIndex& index, const RunRecord& record, std::size_t i) {
    const EntryOutcome& outcome = record.outcomes[i];
    if (Succeeded(outcome.status)) return;
    if (progress_) progress_->Clear();
    const PlannedEntry& plan = record.plans[i];
    PrintError("entry " + std::to_string(plan.row) + " " + QuotedNameForMessage(NameUnits(index.names[plan.row])) +
               ": " + std::string(StatusName(outcome.status)) + ": " + std::string(outcome.reason));
  }

  const UnpackRequest& request_;
  // Every path of the run, as the system compares names; the writer claims another one where the file
  // system takes two names as one that these told apart.
  NameClaims claims_{SystemNameFold()};
  ProgressLine* progress_ = nullptr;
};

}  // namespace

int RunUnpack(const std::vector<NativePath>& arguments) {
  std::string problem;
  const std::optional<UnpackRequest> request = ParseUnpackCommandLine(arguments, problem);
  if (!request) {
    PrintError(problem);
    PrintErrorText(std::string(UnpackUsageLine()) + "Try 'zentrel-unpack --help' for more.\n");
    return ExitBadUsage;
  }
  if (request->help || request->version) {
    PrintText(request->help ? UnpackHelpText() : "zentrel-unpack " ZENTREL_VERSION "\n");
    return FlushOutput() ? ExitFine : ExitIncomplete;
  }
  return Unpacking(*request).Run();
}

}  // namespace zentrel
