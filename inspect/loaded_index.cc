/*
 * Opens a file, loads its index through a read-ahead reader and hands back either the index or a
 * sentence on what went wrong. A caller tells the two apart by `index`, which is null when opening
 * or loading failed. The facts about the file are filled in before the load, so they stay when it
 * fails.
 */
#include "inspect/loaded_index.h"

#include "platform/read_ahead_file.h"

namespace zentrel {
namespace {

std::string LoadProblemText(const LoadProblem& problem, const IndexHeader& header,
                            std::optional<std::uint64_t> fileBytes) {
  switch (problem.kind) {
    case LoadProblem::EndOfFile:
      // An unknown length does not compare equal to 0, so for such a file only `fileEnd` can show
      // that it is empty.
      if (problem.fileEnd == 0 || fileBytes == 0u) return "the file is empty";
      return "the file ends after " + std::to_string(problem.fileEnd) + " bytes, but its header (" +
             std::to_string(header.entryCount()) + " entries, " + std::to_string(header.extentCount()) +
             " extents) makes the index at least " + std::to_string(problem.indexEnd) + " bytes long";
    case LoadProblem::ReadFailed:
      return "a read failed";
    case LoadProblem::OutOfMemory:
      return "its tables do not fit in memory";
    case LoadProblem::NoBuffer:
      return "no memory for the transfer buffer";
    case LoadProblem::None:
      break;
  }
  return "it could not be read";
}

}  // namespace

LoadedIndex LoadIndex(FileSystem& files, const NativePath& path, bool keepOpen) {
  LoadedIndex loaded;
  std::unique_ptr<OpenFile> file = files.OpenForReading(path);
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
    // The reader works on `*file`, so it ends with this block, before the file is moved or
    // released.
    ReadAheadFile reads(*file, file->IsRegular());
    read = loaded.index->Load(reads, problem);
  }
  if (read) {
    if (keepOpen) loaded.file = std::move(file);
    return loaded;
  }
  // The text reads the header inside the index, so it is made before the reset.
  loaded.problem = "cannot load the index: " + LoadProblemText(problem, loaded.index->header, loaded.fileBytes);
  loaded.index.reset();
  return loaded;
}

}  // namespace zentrel
