#pragma once

#include <cstdint>

#include "platform/file.h"
#include "platform/page_memory.h"

namespace zentrel {

// Where an index ends in its file, as MeasureStoredIndex found it.
struct StoredIndexLength {
  enum class Outcome {
    Measured,           // an index of a version the store reads, every byte of it in the file
    UnknownVersion,     // the header of an index of another version; its tables are not read
    EndsBeyondTheFile,  // the file ends before the index does: it is no index the store would load
    Unreadable,         // the answer is unknown: a read failed, the reads ended before the length the file
                        // reports, or the transfer buffer could not be obtained
  } outcome = Outcome::Unreadable;
  // Measured: the bytes of the header and the tables, without padding (CacheIndex::StoredBytes of the
  // index that Load reads from the same file). UnknownVersion: the header's.
  std::uint64_t bytes = 0;
};

// Measures the index at the start of `file` without keeping its tables, in memory that does not grow with
// the index: the answer Load would give, as far as where the index ends. Only what decides that is read:
// the header and the names' unit counts. The fixed-size tables are skipped with a seek, and the last one
// not read at all, where the file reports a length that holds them.
StoredIndexLength MeasureStoredIndex(File& file, PageMemory& pages);

}  // namespace zentrel
