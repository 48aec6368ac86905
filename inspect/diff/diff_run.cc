#include "inspect/diff/diff_run.h"

#include <memory>
#include <optional>
#include <string>

#include "cli/program_front.h"
#include "inspect/diff/data_comparison.h"
#include "inspect/diff/diff_page.h"
#include "inspect/diff/diff_report.h"
#include "inspect/diff/index_diff.h"
#include "inspect/diff/saved_index.h"
#include "inspect/model/index_figures.h"
#include "inspect/model/loaded_index.h"
#include "inspect/model/program_name.h"
#include "platform/path_text.h"
#include "text/text_output.h"

namespace zentrel::inspect {
namespace {

constexpr int ExitSame = 0;
constexpr int ExitDifferent = 1;
constexpr int ExitTrouble = 2;

// What stands for the new index of a plan in the report.
constexpr std::string_view PlannedIndex = "what a save of the old index would write";

class Comparison {
 public:
  Comparison(const DiffRequest& request, Environment env)
      : request_(request),
        env_(env),
        files_(env.files),
        console_(env.console),
        pages_(env.pages),
        out_(env.console),
        plan_(request.of == DiffOf::IndexAndItsSave),
        data_(request.of == DiffOf::IndexesAndData),
        oldPath_(PathText(request.older)),
        newPath_(plan_ ? std::string(PlannedIndex) : PathText(request.newer)) {}

  int Run() {
    const int status = Compare();
    out_.Flush();
    if (!FlushOutputOrSay(console_, ProgramName)) return ExitTrouble;
    return status;
  }

 private:
  int Compare() {
    LoadedIndex older = LoadIndex(files_, pages_, request_.older, data_, plan_);
    // Of a later version, a save still writes the header alone: the plan compares that with what stands.
    if (!older.index && older.unknownVersionIndex) older.index = std::move(older.unknownVersionIndex);
    if (!older.index) return Trouble(oldPath_ + ": " + older.problem);
    LoadedIndex newer;
    if (plan_) {
      std::string problem;
      newer.index = IndexAsSaved(*older.index, pages_, problem);
      if (!newer.index) return Trouble(oldPath_ + ": " + problem);
    } else {
      newer = LoadIndex(files_, pages_, request_.newer, data_);
      if (!newer.index) return Trouble(newPath_ + ": " + newer.problem);
    }
    const IndexFigures oldFigures = MeasureIndex(*older.index, older.fileBytes);
    const IndexFigures newFigures = MeasureIndex(*newer.index, newer.fileBytes);
    const DiffSide oldSide{*older.index, oldFigures};
    const DiffSide newSide{*newer.index, newFigures};
    IndexDiff diff = CompareIndexes(oldSide, newSide);

    std::optional<DataComparison> data;
    if (data_) {
      data =
          CompareEntryData({oldSide, oldPath_, older.file.get()}, {newSide, newPath_, newer.file.get()}, diff.entries);
      if (!data->failure.empty()) return Trouble(data->failure);
      CountDataChanges(*data, oldSide, newSide, diff.entryCounts);
    }

    const DiffReport report{.oldPath = oldPath_,
                            .newPath = newPath_,
                            .plan = plan_,
                            .older = oldSide,
                            .newer = newSide,
                            .diff = diff,
                            .data = data ? &*data : nullptr};
    if (request_.page) {
      if (!WritePage(report, older, newer)) return ExitTrouble;
    } else if (request_.json) {
      WriteDiffJson(out_, report);
      out_ << "\n";
    } else if (request_.shown != DiffShown::Nothing) {
      WriteDiffText(out_, report, request_.shown == DiffShown::Summary);
    }
    if (diff.Same()) return ExitSame;
    // Two headers alike, of a version whose tables were not read: nothing tells whether the files differ.
    if (diff.header.empty() && !diff.tablesCompared) {
      PrintError("the tables were not compared: " + diff.tablesNotCompared);
      return ExitTrouble;
    }
    return ExitDifferent;
  }

  // The page of the comparison, on standard output or in its file, which is never one of the two files
  // compared (by whatever name) nor a file of the index family.
  bool WritePage(const DiffReport& report, const LoadedIndex& older, const LoadedIndex& newer) {
    const PageWriter page = [&report](const std::function<void(std::string_view)>& write) {
      WriteDiffPage(report, write);
    };
    if (*request_.page == PageTarget::StandardOutput) {
      // The bytes as they are: a page's line feeds must not become CR LF on the way.
      out_.KeepLineFeedsAsGiven();
      page([this](std::string_view piece) { out_ << piece; });
      return true;  // a lost standard output is reported once the run ends
    }
    std::vector<CacheFile> inputs{{.identity = older.identity, .isPipe = older.isPipe}};
    if (!plan_) inputs.push_back({.identity = newer.identity, .isPipe = newer.isPipe});
    return PageFile(env_).ToNamedFile(request_.pageFile, inputs, page);
  }

  // Reports why no comparison could be made, in the JSON document as well when one is asked for.
  int Trouble(const std::string& problem) {
    PrintError(problem);
    if (request_.json) {
      WriteDiffJsonFailure(out_, oldPath_, newPath_, plan_, problem);
      out_ << "\n";
    }
    return ExitTrouble;
  }

  void PrintError(const std::string& text) { zentrel::PrintError(console_, ProgramName, text); }

  const DiffRequest& request_;
  Environment env_;
  FileSystem& files_;
  Console& console_;
  PageMemory& pages_;
  TextOutput out_;
  bool plan_;
  bool data_;
  std::string oldPath_;
  std::string newPath_;
};

}  // namespace

int RunDiff(const DiffRequest& request, Environment env) { return Comparison(request, env).Run(); }

}  // namespace zentrel::inspect
