#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "index/format.h"
#include "platform/file.h"
#include "platform/file_identity.h"
#include "platform/page_memory.h"

namespace zentrel {

// The cache as the check of the output needs it.
struct CacheFile {
  std::optional<FileIdentity> identity;
  bool isPipe = false;  // read from a pipe, which no output (never a pipe itself) can be
};

// Whether the file opened as the output may be replaced by the index. Never the cache itself, by whatever
// name, link or stream of it the output was named, nor the file that standard output or standard error
// write to (the messages would be written into the index). The check fails closed: when the identity of
// the output, or of a cache that is no pipe, is unknown, the output might be the cache.
bool MayReplace(const CacheFile& cache, const std::optional<FileIdentity>& output,
                const std::vector<FileIdentity>& standardStreams);

// The first sector of a file, as a save writes it first (CacheIndex::FirstSectorOfSave) or as it stands.
using FirstSector = std::array<std::uint8_t, SectorSize>;

// What an existing file that was opened as an output holds: the one answer that zentrel-hdr and the page
// of zentrel-inspect decide by. Anything that begins with a header of the index family is told apart
// from every other file, and no file of the family is taken for anything else: whatever a person might
// not be able to make again (a cache, a cache cut short, one of a later version, an index whose save was
// interrupted) is named for what it is.
struct ExistingOutput {
  enum class Kind {
    EarlierExtraction,    // an index of a known version and nothing more (padded to a sector or not), its
                          // save finished: what zentrel-hdr leaves
    ThisSaveInterrupted,  // its first sector is the one the save at hand writes first, save-in-progress
                          // flag and all: this same extraction, interrupted while writing in place
    Cache,                // an index of a known version, and more than it padded to a sector
    CutCache,             // the header of a known version, but the file ends before the index does
    OtherVersion,         // the header of a version of the family that this program does not read
    InterruptedSave,      // the header of a known version with its save-in-progress flag set: the
                          // leftover of a save that did not finish, of some other index
    OtherFile,            // anything else: no header of the family
    Unknown,              // nothing can be told: a read failed or stopped before the file's length, or the
                          // system does not tell that length (a device)
  } kind = Kind::Unknown;
  std::uint32_t version = 0;  // the header's, for the kinds of the family

  bool operator==(const ExistingOutput&) const = default;
};

// Reads as much of `file`, from its start, as it takes to tell what it holds, in memory that does not
// grow with the file. `thisSave`, when given, is the first sector that the save about to be made writes
// first: a file that begins with it is this save's own interrupted leftover. The position afterwards is
// wherever the reading stopped.
ExistingOutput ClassifyExistingOutput(File& file, PageMemory& pages, const FirstSector* thisSave = nullptr);

}  // namespace zentrel
