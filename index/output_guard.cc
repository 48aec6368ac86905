/*
 * Judges an output file in two independent ways: MayReplace compares identities alone and reads
 * nothing, while ClassifyExistingOutput measures an index at the file's start and sets its end
 * against the length the file reports.
 */
#include "index/output_guard.h"

#include <algorithm>

#include "index/format.h"
#include "index/index_measure.h"

namespace zentrel {

bool MayReplace(const CacheFile& cache, const std::optional<FileIdentity>& output,
                const std::vector<FileIdentity>& standardStreams) {
  if (!output) return false;
  if (!cache.isPipe && (!cache.identity || *cache.identity == *output)) return false;
  return std::find(standardStreams.begin(), standardStreams.end(), *output) == standardStreams.end();
}

ExistingOutput ClassifyExistingOutput(File& file, PageMemory& pages) {
  const std::optional<std::uint64_t> size = file.SizeHint();
  if (!size) return ExistingOutput::Unknown;
  // Only where the index ends decides, and its length, not its rows.
  const StoredIndexLength index = MeasureStoredIndex(file, pages);
  switch (index.outcome) {
    case StoredIndexLength::Measured:
      // A file that ends exactly at the rounded index length, or earlier for want of padding, is
      // an extraction; one byte more makes it a cache.
      return *size > RoundUpToSector(index.bytes) ? ExistingOutput::Cache : ExistingOutput::EarlierExtraction;
    case StoredIndexLength::UnknownVersion:
    case StoredIndexLength::EndsBeyondTheFile:
      return ExistingOutput::OtherFile;
    case StoredIndexLength::Unreadable:
      break;
  }
  return ExistingOutput::Unknown;
}

}  // namespace zentrel
