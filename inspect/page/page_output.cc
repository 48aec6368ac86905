#include "inspect/page/page_output.h"

#include <memory>
#include <string>

#include "cli/program_front.h"
#include "index/output_guard.h"
#include "inspect/model/index_check.h"
#include "inspect/model/index_figures.h"
#include "inspect/model/loaded_index.h"
#include "inspect/model/program_name.h"
#include "inspect/model/save_plan.h"
#include "inspect/model/summary.h"
#include "inspect/page/html_report.h"
#include "platform/path_text.h"
#include "platform/read_ahead_file.h"
#include "platform/staged_output.h"
#include "text/problem_text.h"
#include "text/text_output.h"

namespace zentrel::inspect {
namespace {

constexpr int ExitWritten = 0;
constexpr int ExitFailed = 1;

NativeString NativeText(std::string_view ascii) { return NativeString(ascii.begin(), ascii.end()); }

constexpr std::string_view MayBeTheCache = "it may be the cache itself, or where this run's output goes";

class PagePublisher {
 public:
  PagePublisher(const PageRequest& request, const CacheFile& cache, Environment env, TextOutput& out,
                const PageContent& content)
      : request_(request),
        cache_(cache),
        files_(env.files),
        console_(env.console),
        desktop_(env.desktop),
        pages_(env.pages),
        out_(out),
        content_(content) {}

  bool Publish() {
    switch (request_.target) {
      case PageTarget::StandardOutput:
        // The bytes as they are: a page's line feeds must not become CR LF on the way.
        out_.KeepLineFeedsAsGiven();
        WriteHtmlReport(content_, [this](std::string_view piece) { out_ << piece; });
        return true;  // a lost standard output is reported once the run ends
      case PageTarget::NamedFile:
        return ToNamedFile(request_.out);
      case PageTarget::BesideTheCache:
        return BesideTheCache();
    }
    return false;
  }

 private:
  bool ToNamedFile(const NativePath& path) {
    std::unique_ptr<StagedOutput> page = files_.StageOutput(path);
    if (!page) return CannotCreate(path, files_.LastOpenError());
    // Every reason to refuse the file is checked on the open file itself, before any byte of it changes.
    OpenFile* existing = page->existing();
    if (!cache_.isPipe && !cache_.identity) return Refused(path, MayBeTheCache);
    if (existing == nullptr) return Fill(*page, path);
    if (!MayReplace(cache_, existing->Identity(), files_.StandardStreamIdentities()))
      return Refused(path, MayBeTheCache);
    if (existing->IsPipe()) return Refused(path, "it is a FIFO, socket or pipe, which keeps nothing written to it");
    ReadAheadFile reads(*existing, existing->IsRegular());
    const ExistingOutput kind = ClassifyExistingOutput(reads, pages_);
    switch (kind.kind) {
      case ExistingOutput::Kind::OtherFile:
        return Fill(*page, path);
      case ExistingOutput::Kind::Unknown:
        return Refused(path, "what it holds cannot be read, so it is left as it is");
      default:
        return Refused(path, "it is " + ExistingOutputText(kind) + ", which a page never replaces");
    }
  }

  // Always a new file, written whole under the first name where nothing stands: whatever does (a file, a
  // folder, a link, followed or not) is left as it is, and the next name is tried.
  bool BesideTheCache() {
    for (unsigned attempt = 1; attempt <= PageNameAttempts; ++attempt) {
      const NativePath path = PageBesideTheCache(request_.cache, attempt);
      std::unique_ptr<StagedOutput> page = files_.StageOutput(path);
      if (!page) {
        const std::string reason = files_.LastOpenError();
        if (!StandsAt(path)) return CannotCreate(path, reason);
        continue;  // a folder or a link that leads nowhere, left as it was
      }
      if (page->existing()) continue;  // someone's file, left as it was
      if (!Fill(*page, path)) return false;
      WriteSummaryText(out_, content_.shownPath, SummarizeIndex(content_.index, content_.figures));
      WriteSummaryLine(out_, "page", PathText(path));
      out_.Flush();
      std::string problem;
      if (desktop_.OpenWithDefaultProgram(path, problem)) return true;
      return Failed(path, "the page could not be opened in a browser: " + problem);
    }
    return Failed(PageBesideTheCache(request_.cache, 1),
                  "no page is written: the first " + std::to_string(PageNameAttempts) + " names are taken");
  }

  // Writes the page whole to a new file that takes the path's place once it is on the device, so that the
  // path holds the earlier file or the whole page, whatever stops the run.
  bool Fill(StagedOutput& page, const NativePath& path) {
    const bool existed = page.existing() != nullptr;
    const StagedWrite written = WriteStaged(page, [this](File& file) {
      std::uint64_t length = 0;
      bool writing = file.Seek(0);
      WriteHtmlReport(content_, [&](std::string_view piece) {
        writing = writing && WriteAll(file, piece.data(), static_cast<std::uint32_t>(piece.size()));
        length += piece.size();
      });
      return writing && file.SetLength(length);
    });
    switch (written) {
      case StagedWrite::Written:
        return true;
      case StagedWrite::NotStarted:
        return CannotCreate(path, page.LastError());
      case StagedWrite::WriteFailed:
        if (page.inPlace()) return Failed(path, "the page could not be written whole (a full disk, an I/O error)");
        return Failed(path,
                      existed ? "the page could not be written (a full disk, an I/O error); the file is left as it was"
                              : "the page could not be written (a full disk, an I/O error), so no file is made");
      case StagedWrite::Changed:
        return Failed(path, "another file took the page's name while it was written; that file is kept");
      case StagedWrite::PlaceFailed:
        break;
    }
    return Failed(path, "the page could not be put in its place: " + page.LastError());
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

  bool Refused(const NativePath& path, std::string_view why) {
    return Failed(path, "the page is not written there: " + std::string(why));
  }

  bool CannotCreate(const NativePath& path, const std::string& reason) {
    std::string problem = "cannot create the page";
    if (!reason.empty()) problem += ": " + reason;
    return Failed(path, problem);
  }

  bool Failed(const NativePath& path, std::string_view problem) {
    PrintError(console_, ProgramName, PathText(path) + ": " + std::string(problem));
    return false;
  }

  const PageRequest& request_;
  const CacheFile& cache_;
  FileSystem& files_;
  Console& console_;
  Desktop& desktop_;
  PageMemory& pages_;
  TextOutput& out_;
  const PageContent& content_;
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
