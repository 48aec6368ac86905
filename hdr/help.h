#pragma once

#include <optional>
#include <vector>

#include "platform/environment.h"
#include "platform/native_path.h"

namespace zentrel::hdr {

// Answers a person who asks what the tool is: argument 1 "--help" or "-h" (and "/?" on Windows) prints
// the help, "--version" the version, and the run ends with status 0, or 1 when the answer could not be
// written. A file of that name is a cache like any other and gets nothing here, so that a cache really
// called "--help" is still extracted. Nothing when the run is an extraction.
std::optional<int> AnswerHelpOrVersion(const std::vector<NativePath>& arguments, Environment env);

}  // namespace zentrel::hdr
