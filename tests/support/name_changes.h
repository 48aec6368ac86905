#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "platform/native_path.h"
#include "tests/support/test_environment.h"

namespace zentrel::testing {

// The names of a TestFileSystem's record, as a crash-state test replays them: which file each names.
using Names = std::map<NativeString, std::uint64_t>;

// Applies one recorded change of names (a creation, rename, exchange or removal); other events change none.
inline void ApplyName(const FileEvent& event, Names& names) {
  switch (event.kind) {
    case FileEvent::Named:
      names[event.path] = event.object;
      break;
    case FileEvent::Renamed:
      names[event.to] = names.at(event.path);
      names.erase(event.path);
      break;
    case FileEvent::Exchanged:
      std::swap(names.at(event.path), names.at(event.to));
      break;
    case FileEvent::Unnamed:
      names.erase(event.path);
      break;
    default:
      break;
  }
}

}  // namespace zentrel::testing
