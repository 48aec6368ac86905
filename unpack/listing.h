#pragma once

#include "index/cache_index.h"
#include "text/text_output.h"
#include "unpack/manifest.h"

namespace zentrel::unpack {

// -l: one row per selected entry (index, first block, length, name), with the path it would be written to
// when that is not its name, or why it would be skipped; then the count and the bytes.
void WriteListing(TextOutput& out, const RunRecord& record, const CacheIndex& index);

// Each entry that was written under a path other than its name: `entry 5 "../x" written as "x"`.
void WriteRenamings(TextOutput& out, const RunRecord& record, const CacheIndex& index);

// One line: what an extraction or a test came to.
void WriteSummary(TextOutput& out, const RunRecord& record);

}  // namespace zentrel::unpack
