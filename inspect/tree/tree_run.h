#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/environment.h"
#include "platform/native_path.h"

namespace zentrel::inspect {

// Where the space of each file goes by folder of the entries' names (--tree), as text or as JSON.
struct TreeRequest {
  bool json = false;                    // one JSON document a file, in one array
  std::optional<std::size_t> maxDepth;  // --depth N: the folders down to N, 0 the whole alone
  std::vector<NativePath> files;
};

// Shows the folders of every file of `request`. Returns the exit status: 0 when every file was shown, 1
// when one could not be opened or loaded or the output could not be written.
int RunTree(const TreeRequest& request, Environment env);

}  // namespace zentrel::inspect
