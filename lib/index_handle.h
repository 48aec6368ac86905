#pragma once

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "index/cache_index.h"
#include "inspect/model/index_check.h"
#include "lib/callback_file.h"
#include "platform/environment.h"
#include "zentrel/zentrel.h"

// One open index: the file it was read from, which stays open for its entries' data, the index or the
// header alone, and what the handle last handed out.
struct zentrel_index {
  // The file: one the library opened, or the caller's callbacks.
  std::unique_ptr<zentrel::OpenFile> systemFile;
  std::unique_ptr<zentrel::library::CallbackFile> callbackFile;
  zentrel::File* file = nullptr;
  bool canSeek = false;
  std::optional<std::uint64_t> fileBytes;

  // ZENTREL_OK (the index), ZENTREL_UNKNOWN_VERSION (its header alone), or why the open failed.
  zentrel_status opened = ZENTREL_NOT_LOADED;
  zentrel::CacheIndex index;

  std::string lastError;
  std::string entryName;  // the last zentrel_get_entry's name as UTF-8
  std::vector<zentrel::inspect::Finding> findings;
};

namespace zentrel::library {

// Runs the body of an exported function: whatever the body throws (memory that the system cannot give)
// becomes a status, since no exception may cross into a C caller.
template <typename Body>
zentrel_status Answer(zentrel_index* index, Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    if (index != nullptr) index->lastError.clear();
    return ZENTREL_NO_MEMORY;
  } catch (...) {
    if (index != nullptr) index->lastError = "an unexpected failure";
    return ZENTREL_NO_MEMORY;
  }
}

// The failure on the handle, with what it says of it.
inline zentrel_status Fail(zentrel_index& index, zentrel_status status, std::string words) {
  index.lastError = std::move(words);
  return status;
}

// Whether a struct that the caller sized holds at least the fields up to `end`.
inline bool Holds(const void* object, std::size_t size, std::size_t end) { return object != nullptr && size >= end; }

}  // namespace zentrel::library
