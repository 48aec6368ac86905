#include "inspect/model/page_file.h"

#include <memory>

#include "cli/program_front.h"
#include "inspect/model/program_name.h"
#include "platform/path_text.h"
#include "platform/read_ahead_file.h"
#include "text/problem_text.h"

namespace zentrel::inspect {
namespace {

constexpr std::string_view MayBeAnInput = "it may be the cache itself, or where this run's output goes";

}  // namespace

bool PageFile::ToNamedFile(const NativePath& path, const std::vector<CacheFile>& inputs, const PageWriter& page) {
  std::unique_ptr<StagedOutput> staged = files_.StageOutput(path);
  if (!staged) return CannotCreate(path, files_.LastOpenError());
  OpenFile* existing = staged->existing();
  // An input whose identity is unknown might be the file at the path, whatever that is.
  for (const CacheFile& input : inputs) {
    if (!input.isPipe && !input.identity) return Refused(path, MayBeAnInput);
  }
  if (existing == nullptr) return Fill(*staged, path, page);
  for (const CacheFile& input : inputs) {
    if (!MayReplace(input, existing->Identity(), files_.StandardStreamIdentities())) {
      return Refused(path, MayBeAnInput);
    }
  }
  if (existing->IsPipe()) return Refused(path, "it is a FIFO, socket or pipe, which keeps nothing written to it");
  ReadAheadFile reads(*existing, existing->IsRegular());
  const ExistingOutput kind = ClassifyExistingOutput(reads, pages_);
  switch (kind.kind) {
    case ExistingOutput::Kind::OtherFile:
      return Fill(*staged, path, page);
    case ExistingOutput::Kind::Unknown:
      return Refused(path, "what it holds cannot be read, so it is left as it is");
    default:
      return Refused(path, "it is " + ExistingOutputText(kind) + ", which a page never replaces");
  }
}

bool PageFile::Fill(StagedOutput& staged, const NativePath& path, const PageWriter& page) {
  const bool existed = staged.existing() != nullptr;
  const StagedWrite written = WriteStaged(staged, [&page](File& file) {
    std::uint64_t length = 0;
    bool writing = file.Seek(0);
    page([&](std::string_view piece) {
      writing = writing && WriteAll(file, piece.data(), static_cast<std::uint32_t>(piece.size()));
      length += piece.size();
    });
    return writing && file.SetLength(length);
  });
  switch (written) {
    case StagedWrite::Written:
      return true;
    case StagedWrite::NotStarted:
      return CannotCreate(path, staged.LastError());
    case StagedWrite::WriteFailed:
      if (staged.inPlace()) return Failed(path, "the page could not be written whole (a full disk, an I/O error)");
      return Failed(path, existed
                              ? "the page could not be written (a full disk, an I/O error); the file is left as it was"
                              : "the page could not be written (a full disk, an I/O error), so no file is made");
    case StagedWrite::Changed:
      return Failed(path, "another file took the page's name while it was written; that file is kept");
    case StagedWrite::PlaceFailed:
      break;
  }
  return Failed(path, "the page could not be put in its place: " + staged.LastError());
}

bool PageFile::Refused(const NativePath& path, std::string_view why) {
  return Failed(path, "the page is not written there: " + std::string(why));
}

bool PageFile::CannotCreate(const NativePath& path, const std::string& reason) {
  std::string problem = "cannot create the page";
  if (!reason.empty()) problem += ": " + reason;
  return Failed(path, problem);
}

bool PageFile::Failed(const NativePath& path, std::string_view problem) {
  PrintError(console_, ProgramName, PathText(path) + ": " + std::string(problem));
  return false;
}

}  // namespace zentrel::inspect
