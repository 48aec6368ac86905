#include "inspect/report/report_run.h"

#include <optional>
#include <string>

#include "cli/program_front.h"
#include "inspect/model/index_check.h"
#include "inspect/model/index_figures.h"
#include "inspect/model/loaded_index.h"
#include "inspect/model/program_name.h"
#include "inspect/model/save_plan.h"
#include "inspect/model/summary.h"
#include "inspect/report/header_report.h"
#include "inspect/report/json_report.h"
#include "inspect/report/plan_report.h"
#include "inspect/report/text_report.h"
#include "platform/path_text.h"
#include "text/text_output.h"

namespace zentrel::inspect {
namespace {

constexpr int ExitFine = 0;
constexpr int ExitFoundOrFailed = 1;

class Report {
 public:
  Report(const ReportRequest& request, Environment env)
      : request_(request), files_(env.files), console_(env.console), pages_(env.pages), out_(env.console) {}

  int Run() {
    // JSON is one array of documents, one a file, however many files were named, so that a script reads
    // every run alike.
    if (request_.json) out_ << "[\n";
    for (std::size_t i = 0; i < request_.files.size() && !out_.lost(); ++i) {
      if (i != 0 && !request_.quiet) out_ << (request_.json ? ",\n" : "\n");
      Of(request_.files[i]);
    }
    if (request_.json) out_ << "\n]\n";
    out_.Flush();
    if (!FlushOutputOrSay(console_, ProgramName)) return ExitFoundOrFailed;
    return failed_ || found_ ? ExitFoundOrFailed : ExitFine;
  }

 private:
  // The report of one file.
  void Of(const NativePath& path) {
    const std::string shownPath = PathText(path);
    const LoadedIndex loaded = LoadIndex(files_, pages_, path, false, request_.plan);
    if (!loaded.index) return Failure(shownPath, loaded);
    const CacheIndex& index = *loaded.index;
    const IndexFigures figures = MeasureIndex(index, loaded.fileBytes);
    std::optional<SavePlan> plan;
    if (request_.plan || request_.check) plan = PlanSave(index);
    std::optional<DataCheckScope> dataScope;
    std::optional<CheckedIndex> check;
    if (request_.check) {
      dataScope = ScopeOfDataChecks(index, figures);
      check.emplace(CheckIndex(index, figures, *plan));
      if (!check->findings.empty()) found_ = true;
    }
    if (request_.quiet) return;
    if (request_.json) {
      WriteJsonReport(out_, shownPath, index, figures,
                      {.tables = request_.entries,
                       .layout = request_.header,
                       .plan = request_.plan ? &*plan : nullptr,
                       .dataChecks = dataScope ? &*dataScope : nullptr,
                       .check = check ? &*check : nullptr});
      return;
    }
    WriteSummaryText(out_, shownPath, SummarizeIndex(index, figures));
    if (request_.header) WriteHeaderBytesText(out_, index, figures);
    if (request_.entries) WriteTablesText(out_, index, figures);
    if (request_.plan) WriteSavePlanText(out_, *plan, index, figures);
    if (dataScope) WriteDataScopeText(out_, *dataScope);
    if (check) WriteFindingsText(out_, *check);
  }

  // A file that could not be opened or loaded: the reason on standard error, and in the JSON its document.
  // Of a file that is no index this program reads, --header still shows the bytes, and nothing more.
  void Failure(const std::string& shownPath, const LoadedIndex& loaded) {
    failed_ = true;
    PrintError(console_, ProgramName, shownPath + ": " + loaded.problem);
    const bool headerBytes = request_.header && !loaded.unknownHeader.empty();
    // Of a later version, what zentrel-hdr would write can be told all the same: the header alone, its
    // area grown by the same rule, its counts 0, its save count and usage refreshed.
    const CacheIndex* unknown = loaded.unknownVersionIndex.get();
    std::optional<SavePlan> plan;
    if (request_.plan && unknown) plan = PlanSave(*unknown);
    if (request_.json) {
      const nlohmann::ordered_json layout = headerBytes ? UnknownHeaderJson(loaded.unknownHeader) : nullptr;
      WriteJsonFailure(out_, shownPath, loaded.problem, headerBytes ? &layout : nullptr,
                       plan ? [&](TextOutput& text) { WriteSavePlanJson(text, *plan, *unknown); }
                            : std::function<void(TextOutput&)>());
      return;
    }
    if (headerBytes || plan) out_ << shownPath << '\n';
    if (headerBytes) WriteUnknownHeaderText(out_, loaded.unknownHeader);
    if (plan) WriteSavePlanText(out_, *plan, *unknown, MeasureIndex(*unknown, loaded.fileBytes));
  }

  const ReportRequest& request_;
  FileSystem& files_;
  Console& console_;
  PageMemory& pages_;
  TextOutput out_;
  bool failed_ = false;
  bool found_ = false;
};

}  // namespace

int RunReport(const ReportRequest& request, Environment env) { return Report(request, env).Run(); }

}  // namespace zentrel::inspect
