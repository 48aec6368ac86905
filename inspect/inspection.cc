#include "inspect/inspection.h"

#include <memory>
#include <optional>
#include <string>

#include "index/cache_index.h"
#include "inspect/command_line.h"
#include "inspect/diff_run.h"
#include "inspect/header_report.h"
#include "inspect/index_check.h"
#include "inspect/index_figures.h"
#include "inspect/json_report.h"
#include "inspect/listing.h"
#include "inspect/loaded_index.h"
#include "inspect/page_output.h"
#include "inspect/plan_report.h"
#include "inspect/save_plan.h"
#include "inspect/text_report.h"
#include "platform/path_text.h"
#include "platform/streams_into_file.h"
#include "text/number_text.h"
#include "text/problem_text.h"
#include "text/text_output.h"
#include "zentrel/version.h"

namespace zentrel::inspect {
namespace {

constexpr int ExitFine = 0;
constexpr int ExitFoundOrFailed = 1;
constexpr int ExitBadUsage = 2;
constexpr int ExitDiffTrouble = 2;  // --diff: no comparison was made, as for diff(1) and cmp(1)

void PrintError(Console& console, std::string_view text) {
  console.PrintErrorText(std::string(ProgramName) + ": " + std::string(text) + "\n");
}

// What a run writes to standard output as its product, data for a program or a browser, rather than a
// report for people, whose status tells the outcome of the work whoever reads it.
std::optional<std::string_view> ProductOnStandardOutput(const InspectRequest& request) {
  if (request.page == PageTarget::StandardOutput) return "the page";
  if (request.csv) return "the CSV";
  if (request.ndjson) return "the NDJSON";
  if (request.json) return "the JSON";
  return std::nullopt;
}

// A run is refused before it reads or writes anything when its product would reach nobody, or when
// standard output goes into one of its files (whose message then stays off standard error too, when that
// goes there as well). Its status is then a failure's.
std::optional<int> RefusedForStandardOutput(const InspectRequest& request, Environment env) {
  const int failed = request.diff ? ExitDiffTrouble : ExitFoundOrFailed;
  const std::optional<std::string_view> product = ProductOnStandardOutput(request);
  if (product && env.console.OutputClosedAtStart()) {
    PrintError(env.console, ClosedOutputText(*product));
    return failed;
  }
  if (const FileOutputGoesInto into = FirstFileOutputGoesInto(env.files, request.files); into.path) {
    if (!into.errorsToo) PrintError(env.console, OutputIntoFileText(PathText(*into.path)));
    return failed;
  }
  return std::nullopt;
}

class Inspection {
 public:
  Inspection(const InspectRequest& request, Environment env)
      : request_(request), env_(env), files_(env.files), console_(env.console), pages_(env.pages), out_(env.console) {
    if (request.csv) listing_ = MakeCsvListing(request.csvForm);
    if (request.ndjson) listing_ = MakeNdjsonListing();
  }

  int Run() {
    // JSON is one array of documents, one a file, however many files were named, so that a script reads
    // every run alike.
    if (request_.json) out_ << "[\n";
    if (listing_) listing_->WriteStart(out_);
    for (std::size_t i = 0; i < request_.files.size() && !out_.lost(); ++i) {
      if (i != 0 && !listing_) out_ << (request_.json ? ",\n" : "\n");
      Report(request_.files[i]);
    }
    if (request_.json) out_ << "\n]\n";
    out_.Flush();
    if (!console_.FlushOutput()) {
      PrintError(console_, "the output could not be written");
      return ExitFoundOrFailed;
    }
    return failed_ || found_ ? ExitFoundOrFailed : ExitFine;
  }

 private:
  void Report(const NativePath& path) {
    const std::string shownPath = PathText(path);
    const LoadedIndex loaded = LoadIndex(files_, pages_, path);
    if (!loaded.index) {
      failed_ = true;
      PrintError(console_, shownPath + ": " + loaded.problem);
      // Of a file that is no index this program reads, --header still shows the bytes, and nothing more.
      const bool headerBytes = request_.header && !loaded.unknownHeader.empty();
      if (request_.json) {
        const nlohmann::ordered_json layout = headerBytes ? UnknownHeaderJson(loaded.unknownHeader) : nullptr;
        WriteJsonFailure(out_, shownPath, loaded.problem, headerBytes ? &layout : nullptr);
      } else if (headerBytes) {
        out_ << shownPath << '\n';
        WriteUnknownHeaderText(out_, loaded.unknownHeader);
      }
      if (listing_) listing_->WriteFailure(out_, shownPath, loaded.problem);
      return;
    }
    const CacheIndex& index = *loaded.index;
    if (listing_) {
      listing_->WriteRows(out_, shownPath, index);
      return;
    }
    const IndexFigures figures = MeasureIndex(index, loaded.fileBytes);
    // A page shows every report.
    const bool page = request_.page != PageTarget::None;
    std::optional<SavePlan> plan;
    if (request_.plan || request_.check || page) plan = PlanSave(index);
    std::optional<DataCheckScope> dataScope;
    if (page) {
      dataScope = ScopeOfDataChecks(index, figures);
      const CheckedIndex check = CheckIndex(index, figures, *plan);
      const PageContent content{shownPath, index, figures, *plan, *dataScope, check};
      const CacheFile cache{.identity = loaded.identity, .isPipe = loaded.isPipe};
      if (!PublishPage(request_, path, cache, env_, out_, content)) failed_ = true;
      // The page shows the checks that could not be made among its findings; the run says so as well, since
      // nothing showed the index sound.
      if (check.findings.Has(FindingKind::FileLengthUnknown)) {
        found_ = true;
        PrintError(console_, shownPath + ": " + check.Message({.kind = FindingKind::FileLengthUnknown}));
      }
      return;
    }
    std::optional<CheckedIndex> check;
    if (request_.check) {
      dataScope = ScopeOfDataChecks(index, figures);
      check.emplace(CheckIndex(index, figures, *plan));
      if (!check->findings.empty()) found_ = true;
    }
    if (request_.json) {
      WriteJsonReport(out_, shownPath, index, figures,
                      {.tables = request_.entries,
                       .layout = request_.header,
                       .plan = request_.plan ? &*plan : nullptr,
                       .dataChecks = dataScope ? &*dataScope : nullptr,
                       .check = check ? &*check : nullptr});
      return;
    }
    WriteSummaryText(out_, shownPath, index, figures);
    if (request_.header) WriteHeaderBytesText(out_, index, figures);
    if (request_.entries) WriteTablesText(out_, index, figures);
    if (request_.plan) WriteSavePlanText(out_, *plan, index, figures);
    if (dataScope) WriteDataScopeText(out_, *dataScope);
    if (check) WriteFindingsText(out_, *check);
  }

  const InspectRequest& request_;
  Environment env_;
  FileSystem& files_;
  Console& console_;
  PageMemory& pages_;
  std::unique_ptr<Listing> listing_;  // for --csv and --ndjson
  TextOutput out_;
  bool failed_ = false;
  bool found_ = false;
};

}  // namespace

int RunInspection(const std::vector<NativePath>& arguments, Environment env) {
  std::string problem;
  std::optional<InspectRequest> request = DroppedCacheRequest(arguments, env.console.IsThisProcessesOwn());
  if (!request) request = ParseCommandLine(arguments, problem);
  if (!request) {
    PrintError(env.console, problem);
    env.console.PrintErrorText(std::string(UsageLine()) + "Try 'zentrel-inspect --help' for more.\n");
    return ExitBadUsage;
  }
  if (request->help || request->version) {
    env.console.PrintText(request->help ? HelpText() : "zentrel-inspect " ZENTREL_VERSION "\n");
    return env.console.FlushOutput() ? ExitFine : ExitFoundOrFailed;
  }
  if (const std::optional<int> refused = RefusedForStandardOutput(*request, env)) return *refused;
  if (request->diff) return RunDiff(*request, env);
  return Inspection(*request, env).Run();
}

}  // namespace zentrel::inspect
