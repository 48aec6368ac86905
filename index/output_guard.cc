#include "index/output_guard.h"

#include <algorithm>

#include "index/coding.h"
#include "index/index_measure.h"
#include "index/transfer_buffer.h"

namespace zentrel {
namespace {

// The file's first sector, or as much of it as the file holds; nothing when a read fails or delivers
// less than a file of `size` bytes holds there.
std::optional<std::uint64_t> ReadFirstSector(File& file, PageMemory& pages, std::uint64_t size, FirstSector& sector) {
  TransferBuffer buffer(pages);
  if (!buffer.obtained()) return std::nullopt;
  sector.fill(0);
  const std::uint64_t expected = std::min<std::uint64_t>(size, SectorSize);
  if (expected == 0) return 0;
  const bool read = ReadBuffered(file, sector.data(), SectorSize, buffer);
  const std::uint64_t delivered = std::min<std::uint64_t>(buffer.delivery().bytes, SectorSize);
  if ((!read && !buffer.delivery().endMet) || delivered < expected) return std::nullopt;
  std::fill(sector.begin() + static_cast<std::ptrdiff_t>(delivered), sector.end(), 0);
  return delivered;
}

}  // namespace

bool MayReplace(const CacheFile& cache, const std::optional<FileIdentity>& output,
                const std::vector<FileIdentity>& standardStreams) {
  if (!output) return false;
  if (!cache.isPipe && (!cache.identity || *cache.identity == *output)) return false;
  return std::find(standardStreams.begin(), standardStreams.end(), *output) == standardStreams.end();
}

ExistingOutput ClassifyExistingOutput(File& file, PageMemory& pages, const FirstSector* thisSave) {
  const std::optional<std::uint64_t> size = file.SizeHint();
  if (!size) return {};
  // The header decides first what kind of file this is; only an index of a known version is measured.
  FirstSector first;
  const std::optional<std::uint64_t> delivered = ReadFirstSector(file, pages, *size, first);
  if (!delivered) return {};
  if (*delivered < sizeof(std::uint32_t)) return {.kind = ExistingOutput::Kind::OtherFile};
  const std::uint32_t version = DecodeFixed32(first.data() + header_offset::Version);
  if (!IsOfTheFamily(version)) return {.kind = ExistingOutput::Kind::OtherFile, .version = version};
  if (!IsKnownVersion(version)) return {.kind = ExistingOutput::Kind::OtherVersion, .version = version};
  // A flag that is set says that the tables behind the header may be anything: a mix of an earlier file
  // and a save's first bytes. Only the same save's leftover is known for what it is.
  if (*delivered >= header_offset::Flags + sizeof(std::uint32_t) &&
      (DecodeFixed32(first.data() + header_offset::Flags) & FlagSaveInProgress) != 0) {
    const bool thisSaves = thisSave != nullptr && *delivered == SectorSize && first == *thisSave;
    return {.kind = thisSaves ? ExistingOutput::Kind::ThisSaveInterrupted : ExistingOutput::Kind::InterruptedSave,
            .version = version};
  }
  if (!file.Seek(0)) return {};
  // Only where the index ends decides, and its length, not its rows.
  const StoredIndexLength index = MeasureStoredIndex(file, pages);
  switch (index.outcome) {
    case StoredIndexLength::Outcome::Measured:
      return {.kind = *size > RoundUpToSector(index.bytes) ? ExistingOutput::Kind::Cache
                                                           : ExistingOutput::Kind::EarlierExtraction,
              .version = version};
    case StoredIndexLength::Outcome::EndsBeyondTheFile:
      return {.kind = ExistingOutput::Kind::CutCache, .version = version};
    case StoredIndexLength::Outcome::UnknownVersion:  // the header said otherwise a moment ago: nothing is known
    case StoredIndexLength::Outcome::Unreadable:
      break;
  }
  return {};
}

}  // namespace zentrel
