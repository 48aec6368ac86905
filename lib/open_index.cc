// Opening an index by path or by callbacks, closing it, and the words for its last failure.
#include <cstring>

#include "index/format.h"
#include "lib/index_handle.h"
#include "lib/system_access.h"
#include "platform/native_units.h"
#include "platform/read_ahead_file.h"
#include "text/problem_text.h"

namespace zentrel::library {
namespace {

// Both memory problems become one status. The return after the switch answers for a value that is
// none of the enumerators.
zentrel_status StatusOf(const LoadProblem& problem) {
  switch (problem.kind) {
    case LoadProblem::Kind::None:
      return ZENTREL_OK;
    case LoadProblem::Kind::UnknownVersion:
      return ZENTREL_UNKNOWN_VERSION;
    case LoadProblem::Kind::ReadFailed:
      return ZENTREL_READ_FAILED;
    case LoadProblem::Kind::EndOfFile:
      return ZENTREL_FILE_TOO_SHORT;
    case LoadProblem::Kind::NoBuffer:
    case LoadProblem::Kind::OutOfMemory:
      return ZENTREL_NO_MEMORY;
  }
  return ZENTREL_READ_FAILED;
}

// Reads the index from the handle's file, which `reads` reads through, and settles what the handle holds.
zentrel_status LoadInto(zentrel_index& handle, File& reads) {
  // The size is asked of the handle's own file, not of `reads`, and is kept for the later range
  // checks of zentrel_read_entry_data and for zentrel_check.
  handle.fileBytes = handle.file->SizeHint();
  LoadProblem problem;
  handle.index.Load(reads, problem, SystemPages());
  // Until this line opened is still ZENTREL_NOT_LOADED, so a Load that throws leaves a handle that
  // answers as not loaded.
  handle.opened = StatusOf(problem);
  if (handle.opened == ZENTREL_OK) return ZENTREL_OK;
  // A header alone holds no rows that anyone could ask for, nor does a load that failed.
  const std::string words = LoadProblemText(problem, handle.index.header, handle.fileBytes, handle.file->LastError());
  // The words above are made from the header, so the index may be emptied only after them. An
  // unknown version keeps its index object, because zentrel_get_header, the plan and the check
  // still use the header.
  if (handle.opened != ZENTREL_UNKNOWN_VERSION) handle.index = CacheIndex();
  return Fail(handle, handle.opened, words);
}

// The handle goes to the caller before the file is opened, and stays with it when the open fails,
// so that zentrel_last_error can tell why. The caller must therefore close it after a failure too.
// *out is null only when the handle itself could not be allocated.
zentrel_status OpenPath(const std::optional<NativePath>& path, zentrel_index** out) {
  if (out == nullptr) return ZENTREL_INVALID_ARGUMENT;
  *out = nullptr;
  auto* handle = new (std::nothrow) zentrel_index;
  if (handle == nullptr) return ZENTREL_NO_MEMORY;
  *out = handle;
  return Answer(handle, [&] {
    if (!path) return Fail(*handle, ZENTREL_INVALID_ARGUMENT, "the path is not valid in the system's encoding");
    std::string error;
    handle->systemFile = OpenSystemFile(*path, error);
    if (!handle->systemFile) return Fail(*handle, ZENTREL_CANNOT_OPEN, "cannot open the file: " + error);
    handle->file = handle->systemFile.get();
    // An index may still load from a pipe, read from front to back, but zentrel_read_entry_data
    // then refuses to read any bytes.
    handle->canSeek = !handle->systemFile->IsPipe();
    // The read-ahead serves the load alone and ends with this scope; entry data is later read
    // through handle->file.
    ReadAheadFile reads(*handle->systemFile, handle->systemFile->IsRegular());
    return LoadInto(*handle, reads);
  });
}

}  // namespace
}  // namespace zentrel::library

using namespace zentrel::library;

extern "C" {

zentrel_status zentrel_open(const char* path, zentrel_index** index) {
  // A null path still sets *index to null where there is one, so that closing it afterwards does
  // nothing.
  if (path == nullptr)
    return index == nullptr ? ZENTREL_INVALID_ARGUMENT : (*index = nullptr, ZENTREL_INVALID_ARGUMENT);
  return OpenPath(zentrel::PathOfUtf8(path), index);
}

zentrel_status zentrel_open_utf16(const std::uint16_t* path, zentrel_index** index) {
  if (path == nullptr)
    return index == nullptr ? ZENTREL_INVALID_ARGUMENT : (*index = nullptr, ZENTREL_INVALID_ARGUMENT);
  std::u16string units;
  // The path ends at its first zero unit; the units before it are passed on as they are.
  for (const std::uint16_t* unit = path; *unit != 0; ++unit) units += static_cast<char16_t>(*unit);
  return OpenPath(zentrel::PathOfUtf16(units), index);
}

zentrel_status zentrel_open_callbacks(const zentrel_callbacks* callbacks, zentrel_index** index) {
  if (index == nullptr) return ZENTREL_INVALID_ARGUMENT;
  *index = nullptr;
  // Of the callbacks, only read is demanded here. Whether the file can seek is asked of the
  // CallbackFile below.
  if (!Holds(callbacks, callbacks == nullptr ? 0 : callbacks->struct_size, sizeof(zentrel_callbacks)) ||
      callbacks->read == nullptr) {
    return ZENTREL_INVALID_ARGUMENT;
  }
  auto* handle = new (std::nothrow) zentrel_index;
  if (handle == nullptr) return ZENTREL_NO_MEMORY;
  *index = handle;
  return Answer(handle, [&] {
    handle->callbackFile = std::make_unique<CallbackFile>(*callbacks);
    handle->file = handle->callbackFile.get();
    handle->canSeek = handle->callbackFile->CanSeek();
    return LoadInto(*handle, *handle->callbackFile);
  });
}

// Deleting null does nothing. Closing also ends the pointers that zentrel_get_entry and
// zentrel_last_error gave out.
void zentrel_close(zentrel_index* index) { delete index; }

// The pointer is into the handle and lasts until lastError changes. Most successful calls do not
// clear the words, so they should be read right after a failure.
const char* zentrel_last_error(const zentrel_index* index) { return index == nullptr ? "" : index->lastError.c_str(); }

}  // extern "C"
