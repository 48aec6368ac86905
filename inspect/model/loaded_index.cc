#include "inspect/model/loaded_index.h"

#include <algorithm>

#include "platform/input_file.h"
#include "platform/read_ahead_file.h"
#include "text/problem_text.h"

namespace zentrel::inspect {

LoadedIndex LoadIndex(FileSystem& files, PageMemory& pages, const NativePath& path, bool keepOpen,
                      bool keepUnknownVersion) {
  LoadedIndex loaded;
  std::unique_ptr<OpenFile> file = OpenInput(files, path);
  if (!file) {
    loaded.problem = "cannot open the file";
    if (const std::string reason = files.LastOpenError(); !reason.empty()) loaded.problem += ": " + reason;
    return loaded;
  }
  loaded.fileBytes = file->SizeHint();
  loaded.identity = file->Identity();
  loaded.isPipe = file->IsPipe();
  loaded.index = std::make_unique<CacheIndex>();
  LoadProblem problem;
  bool read = false;
  {
    ReadAheadFile reads(*file, file->IsRegular());
    read = loaded.index->Load(reads, problem, pages);
  }
  if (const std::optional<std::uint32_t> version = UnknownVersionOf(loaded.index->header, read, problem)) {
    loaded.problem = UnknownVersionText(*version);
    const std::uint64_t held = problem.kind == LoadProblem::Kind::EndOfFile ? problem.fileEnd : HeaderBytes;
    const auto& bytes = loaded.index->header.bytes;
    loaded.unknownHeader.assign(
        bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(held, HeaderBytes)));
    // Only of the family: a file of another kind (a text) is no index a save would write anything of.
    if (keepUnknownVersion && read && IsOfTheFamily(*version)) loaded.unknownVersionIndex = std::move(loaded.index);
    loaded.index.reset();
    return loaded;
  }
  if (read) {
    if (keepOpen) loaded.file = std::move(file);
    return loaded;
  }
  loaded.problem =
      "cannot load the index: " + LoadProblemText(problem, loaded.index->header, loaded.fileBytes, file->LastError());
  loaded.index.reset();
  return loaded;
}

}  // namespace zentrel::inspect
