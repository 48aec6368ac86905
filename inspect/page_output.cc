#include "inspect/page_output.h"

#include <memory>
#include <string>

#include "inspect/text_report.h"
#include "platform/path_text.h"
#include "platform/read_ahead_file.h"

namespace zentrel::inspect {
namespace {

// Copies char by char, so it is right for ASCII alone: where native strings are wide, a multi-byte
// UTF-8 character would come out as several units.
NativeString NativeText(std::string_view ascii) { return NativeString(ascii.begin(), ascii.end()); }

class PagePublisher {
 public:
  PagePublisher(const InspectRequest& request, const NativePath& cachePath, const CacheFile& cache, Environment env,
                TextOutput& out, const PageContent& content)
      : request_(request),
        cachePath_(cachePath),
        cache_(cache),
        files_(env.files),
        console_(env.console),
        pages_(env.pages),
        out_(out),
        content_(content) {}

  bool Publish() {
    switch (request_.page) {
      case PageTarget::StandardOutput:
        // The bytes as they are: a page's line feeds must not become CR LF on the way.
        out_.KeepLineFeedsAsGiven();
        WriteHtmlReport(content_, [this](std::string_view piece) { out_ << piece; });
        return true;  // a lost standard output is reported once the run ends
      case PageTarget::NamedFile:
        return ToNamedFile(request_.pagePath);
      case PageTarget::BesideTheCache:
        return BesideTheCache();
      case PageTarget::None:
        break;
    }
    return false;
  }

 private:
  bool ToNamedFile(const NativePath& path) {
    std::unique_ptr<OpenFile> page = files_.OpenForOutput(path);
    if (!page) return CannotCreate(path);
    // Every reason to refuse the file is checked on the open file itself, before any byte of it changes.
    if (!MayReplace(cache_, page->Identity(), files_.StandardStreamIdentities())) {
      return Refuse(std::move(page), path, "it may be the cache itself, or where this run's output goes");
    }
    // A file created just now has no earlier content to protect, so only an existing one is read
    // and classified.
    if (!page->created()) {
      ReadAheadFile reads(*page, page->IsRegular());
      switch (ClassifyExistingOutput(reads, pages_)) {
        case ExistingOutput::OtherFile:
          break;
        case ExistingOutput::Cache:
        case ExistingOutput::EarlierExtraction:
          return Refuse(std::move(page), path, "it holds a zentrel index, which a page never replaces");
        case ExistingOutput::Unknown:
          return Refuse(std::move(page), path, "what it holds cannot be read, so it is left as it is");
      }
    }
    return Fill(std::move(page), path);
  }

  // Always a new file, created where nothing stands under its name: whatever does (a file, a folder, a
  // link, which is not followed) is left as it is, and the next name is tried. The cache's folder is opened
  // as the user's, a link to it followed.
  bool BesideTheCache() {
    const NativePath cacheFolder = cachePath_.parent_path();
    bool created = false;
    PlaceProblem problem = PlaceProblem::None;
    std::unique_ptr<OutputFolder> folder =
        files_.OpenOutputFolder(cacheFolder.empty() ? NativePath(".") : cacheFolder, created, problem);
    if (!folder)
      return Failed(PageBesideTheCache(cachePath_, 1), "cannot create the page: its folder cannot be opened");
    for (unsigned attempt = 1; attempt <= PageNameAttempts; ++attempt) {
      const NativePath path = PageBesideTheCache(cachePath_, attempt);
      std::unique_ptr<CreatedFile> page = folder->CreateNewFile(path.filename().native(), problem);
      if (!page && problem == PlaceProblem::Exists) continue;
      if (!page) return Failed(path, "cannot create the page");
      if (!FillNew(*page, path)) return false;
      WriteSummaryText(out_, content_.shownPath, content_.index, content_.figures);
      out_ << "  page           " << PathText(path) << '\n';
      out_.Flush();
      std::string problem;
      if (console_.OpenWithDefaultProgram(path, problem)) return true;
      return Failed(path, "the page could not be opened in a browser: " + problem);
    }
    return Failed(PageBesideTheCache(cachePath_, 1),
                  "no page is written: the first " + std::to_string(PageNameAttempts) + " names are taken");
  }

  // Writes the page over what the file holds from its start, and cuts what lies past the page's end.
  bool Fill(std::unique_ptr<OpenFile> page, const NativePath& path) {
    std::uint64_t written = 0;
    // Back to the start, since classifying an existing file may have moved the read position.
    bool writing = page->Seek(0);
    WriteHtmlReport(content_, [&](std::string_view piece) {
      // After one failed write the later pieces are skipped. `written` goes on counting, but is
      // used only when every write succeeded.
      writing = writing && WriteAll(*page, piece.data(), static_cast<std::uint32_t>(piece.size()));
      written += piece.size();
    });
    // A page of 3000 bytes over a file of 5000 would leave 2000 old bytes at its end without this
    // cut.
    bool filled = writing && page->SetLength(written);
    // Closing can report a write that failed late, so its result counts as much as those of the
    // writes.
    if (!page->Close()) filled = false;
    if (filled && !page->FlushCreation()) filled = false;
    if (filled) return true;
    // Asked before the reset destroys the object; the file is let go before it is removed, since
    // an open file cannot be removed on every platform.
    const bool created = page->created();
    page.reset();
    if (created) files_.RemoveFile(path);
    return Failed(path, created ? "the page could not be written (a full disk, an I/O error), so the file is removed"
                                : "the page could not be written whole (a full disk, an I/O error)");
  }

  // Writes the page into a file that was created for it, and removes the file again when it cannot be
  // written whole.
  bool FillNew(CreatedFile& page, const NativePath& path) {
    bool writing = true;
    WriteHtmlReport(content_, [&](std::string_view piece) {
      writing = writing && WriteAll(page, piece.data(), static_cast<std::uint32_t>(piece.size()));
    });
    if (!writing) page.Discard();
    if (writing && page.Close()) return true;
    return Failed(path, "the page could not be written (a full disk, an I/O error), so the file is removed");
  }

  bool Refuse(std::unique_ptr<OpenFile> page, const NativePath& path, std::string_view why) {
    const bool created = page->created();
    page->Close();
    page.reset();
    if (created) files_.RemoveFile(path);
    return Failed(path, "the page is not written there: " + std::string(why));
  }

  bool CannotCreate(const NativePath& path) {
    std::string problem = "cannot create the page";
    if (const std::string reason = files_.LastOpenError(); !reason.empty()) problem += ": " + reason;
    return Failed(path, problem);
  }

  // Returns false so that callers can report and give up in one statement.
  bool Failed(const NativePath& path, std::string_view problem) {
    console_.PrintErrorText(std::string(ProgramName) + ": " + PathText(path) + ": " + std::string(problem) + "\n");
    return false;
  }

  const InspectRequest& request_;
  const NativePath& cachePath_;
  const CacheFile& cache_;
  FileSystem& files_;
  Console& console_;
  PageMemory& pages_;
  TextOutput& out_;
  const PageContent& content_;
};

}  // namespace

NativePath PageBesideTheCache(const NativePath& cache, unsigned attempt) {
  // Only the last extension goes: "a.b.zcache" gives "a.b.html" first, and "a.b (3).html" on the
  // third attempt.
  NativeString name = cache.filename().stem().native();
  if (attempt > 1) name += NativeText(" (" + std::to_string(attempt) + ")");
  name += NativeText(".html");
  return cache.parent_path() / name;
}

bool PublishPage(const InspectRequest& request, const NativePath& cachePath, const CacheFile& cache, Environment env,
                 TextOutput& out, const PageContent& content) {
  return PagePublisher(request, cachePath, cache, env, out, content).Publish();
}

}  // namespace zentrel::inspect
