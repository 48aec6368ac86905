#include "inspect/page/page_output.h"

#include <memory>
#include <string>

#include "cli/program_front.h"
#include "inspect/model/index_check.h"
#include "inspect/model/index_figures.h"
#include "inspect/model/loaded_index.h"
#include "inspect/model/program_name.h"
#include "inspect/model/save_plan.h"
#include "inspect/model/summary.h"
#include "inspect/page/html_report.h"
#include "platform/path_text.h"
#include "platform/staged_output.h"
#include "text/problem_text.h"
#include "text/text_output.h"

namespace zentrel::inspect {
namespace {

constexpr int ExitWritten = 0;
constexpr int ExitFailed = 1;

NativeString NativeText(std::string_view ascii) { return NativeString(ascii.begin(), ascii.end()); }

class PagePublisher {
 public:
  PagePublisher(const PageRequest& request, const CacheFile& cache, Environment env, TextOutput& out,
                const PageContent& content)
      : request_(request),
        cache_(cache),
        files_(env.files),
        desktop_(env.desktop),
        pageFile_(env),
        out_(out),
        content_(content),
        page_([this](const std::function<void(std::string_view)>& write) { WriteHtmlReport(content_, write); }) {}

  bool Publish() {
    switch (request_.target) {
      case PageTarget::StandardOutput:
        // The bytes as they are: a page's line feeds must not become CR LF on the way.
        out_.KeepLineFeedsAsGiven();
        page_([this](std::string_view piece) { out_ << piece; });
        return true;  // a lost standard output is reported once the run ends
      case PageTarget::NamedFile:
        return pageFile_.ToNamedFile(request_.out, {cache_}, page_);
      case PageTarget::BesideTheCache:
        return BesideTheCache();
    }
    return false;
  }

 private:
  // Always a new file, written whole under the first name where nothing stands: whatever does (a file, a
  // folder, a link, followed or not) is left as it is, and the next name is tried.
  bool BesideTheCache() {
    for (unsigned attempt = 1; attempt <= PageNameAttempts; ++attempt) {
      const NativePath path = PageBesideTheCache(request_.cache, attempt);
      std::unique_ptr<StagedOutput> page = files_.StageOutput(path);
      if (!page) {
        const std::string reason = files_.LastOpenError();
        if (!StandsAt(path)) return pageFile_.CannotCreate(path, reason);
        continue;  // a folder or a link that leads nowhere, left as it was
      }
      if (page->existing()) continue;  // someone's file, left as it was
      if (!pageFile_.Fill(*page, path, page_)) return false;
      WriteSummaryText(out_, content_.shownPath, SummarizeIndex(content_.index, content_.figures));
      WriteSummaryLine(out_, "page", PathText(path));
      out_.Flush();
      std::string problem;
      if (desktop_.OpenWithDefaultProgram(path, problem)) return true;
      return pageFile_.Failed(path, "the page could not be opened in a browser: " + problem);
    }
    return pageFile_.Failed(PageBesideTheCache(request_.cache, 1),
                            "no page is written: the first " + std::to_string(PageNameAttempts) + " names are taken");
  }

  // Whether anything stands at `path` that a page cannot be written to: a folder, or a link that leads
  // nowhere, which is looked at in the folder, not followed.
  bool StandsAt(const NativePath& path) {
    if (files_.Exists(path)) return true;
    const NativePath parent = path.parent_path();
    bool created = false;
    PlaceProblem problem = PlaceProblem::None;
    const std::unique_ptr<OutputFolder> folder =
        files_.OpenOutputFolder(parent.empty() ? NativePath(".") : parent, created, problem);
    if (!folder) return false;
    return folder->OpenExistingFile(path.filename().native(), problem) != nullptr || problem == PlaceProblem::Link ||
           problem == PlaceProblem::AFolder;
  }

  const PageRequest& request_;
  const CacheFile& cache_;
  FileSystem& files_;
  Desktop& desktop_;
  PageFile pageFile_;
  TextOutput& out_;
  const PageContent& content_;
  const PageWriter page_;
};

}  // namespace

NativePath PageBesideTheCache(const NativePath& cache, unsigned attempt) {
  NativeString name = cache.filename().stem().native();
  if (attempt > 1) name += NativeText(" (" + std::to_string(attempt) + ")");
  name += NativeText(".html");
  return cache.parent_path() / name;
}

int RunPage(const PageRequest& request, Environment env) {
  TextOutput out(env.console);
  bool written = false;
  bool unchecked = false;  // the checks against the file's end could not be made
  const std::string shownPath = PathText(request.cache);
  const LoadedIndex loaded = LoadIndex(env.files, env.pages, request.cache);
  if (loaded.index) {
    // A page shows every report.
    const CacheIndex& index = *loaded.index;
    const IndexFigures figures = MeasureIndex(index, loaded.fileBytes);
    const SavePlan plan = PlanSave(index);
    const DataCheckScope dataScope = ScopeOfDataChecks(index, figures);
    const CheckedIndex check = CheckIndex(index, figures, plan);
    const PageContent content{shownPath, index, figures, plan, dataScope, check};
    const CacheFile cache{.identity = loaded.identity, .isPipe = loaded.isPipe};
    written = PagePublisher(request, cache, env, out, content).Publish();
    // The page shows the checks that could not be made among its findings; the run says so as well, since
    // nothing showed the index sound.
    if (check.findings.Has(FindingKind::FileLengthUnknown)) {
      unchecked = true;
      PrintError(env.console, ProgramName, shownPath + ": " + check.Message({.kind = FindingKind::FileLengthUnknown}));
    }
  } else {
    PrintError(env.console, ProgramName, shownPath + ": " + loaded.problem);
  }
  out.Flush();
  if (!FlushOutputOrSay(env.console, ProgramName)) return ExitFailed;
  return written && !unchecked ? ExitWritten : ExitFailed;
}

}  // namespace zentrel::inspect
