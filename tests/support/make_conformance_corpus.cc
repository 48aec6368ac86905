// Writes the inputs of the conformance corpus (docs/conformance/): caches and index files that a reader
// or a writer of the format elsewhere can hold its own program to, composed field by field by the fixture
// builder rather than by the store. tests/format/conformance_corpus.sh adds what the programs make of each.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"

namespace {

using zentrel::testing::BuilderEntry;
using zentrel::testing::CacheBuilder;
using zentrel::testing::StoredName;

BuilderEntry Row(std::u16string name, std::uint32_t firstBlock, std::uint32_t byteLength) {
  BuilderEntry entry;
  entry.name = std::move(name);
  entry.firstBlock = firstBlock;
  entry.byteLength = byteLength;
  entry.leadWord = 0x11110000u + firstBlock;
  entry.trailWord = 0x22220000u + firstBlock;
  entry.preserved = 0x0807060504030201ull;
  entry.trimmedWords = {0x33333333u, 0x44444444u};
  return entry;
}

// A sound cache whose area is large enough: a save changes nothing but its counters.
CacheBuilder WellFormed() {
  CacheBuilder cache;
  cache.blockSize = 512;
  cache.indexAreaBytes = 64 * 512;
  cache.capacityBytes = 1 << 20;
  cache.saveCount = 7;
  cache.usagePercent = 1;
  cache.entries = {Row(StoredName(u"readme.txt"), 64, 1000), Row(StoredName(u"photos/cat.jpg"), 66, 5000),
                   Row(StoredName(u"m\u00fcsic/\u6771\u4eac.ogg"), 80, 512)};
  cache.extents = {{90, 4}, {100, 8}};
  cache.withEntryData = true;
  return cache;
}

CacheBuilder Hostile() {
  CacheBuilder cache = WellFormed();
  cache.entries = {
      Row(std::u16string(u"nul\0inside", 10) + u'\0', 64, 10),  // a NUL inside: a save cuts the name there
      Row(u"no-terminator", 65, 10),                            // no NUL at all: a save adds one
      Row(StoredName(u""), 66, 10),                             // nothing but the NUL
      Row(u"", 67, 10),                                         // not even that: a count of 0
      Row(std::u16string(u"lone \xD800 surrogate") + u'\0', 68, 10),
      Row(StoredName(u"../../etc/passwd"), 69, 10),
      Row(StoredName(u"line\u2028sep\tbell\a esc\x1b[31m \u202Eexe.txt"), 70, 10),
      Row(StoredName(u"<script>alert(1)</script>"), 71, 10),
  };
  return cache;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int count, char** arguments) {
  if (count != 2) {
    std::fprintf(stderr, "usage: make-conformance-corpus FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(arguments[1]) + "/";
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  files.emplace_back("well-formed.zcache", WellFormed().Bytes());
  CacheBuilder shortHeader = WellFormed();
  shortHeader.version = 0x10016;
  shortHeader.shortHeader = true;
  files.emplace_back("short-header.zcache", shortHeader.Bytes());
  files.emplace_back("hostile-names.zcache", Hostile().Bytes());
  // The sample: an area too small for its index, so that a save grows it and trims the rows it covers.
  const CacheBuilder grows = zentrel::testing::SampleCache();
  files.emplace_back("grows-the-area.zcache", grows.Bytes());
  CacheBuilder later = WellFormed();
  later.version = 0x10018;
  files.emplace_back("later-version.zcache", later.Bytes());
  CacheBuilder index = WellFormed();  // an extracted index: the index alone, padded to a sector
  index.withEntryData = false;
  index.padToSector = true;
  files.emplace_back("index-alone.hdr", index.Bytes());

  // The same cache cut inside each part of its index, one file a part.
  const CacheBuilder whole = WellFormed();
  const std::size_t entries = whole.entries.size();
  std::size_t names = 0;
  for (const BuilderEntry& entry : whole.entries) names += 2 + 2 * entry.name.size();
  const std::size_t leadWords = 132, records = leadWords + 4 * entries, extents = records + 24 * entries;
  const std::size_t nameTable = extents + 8 * whole.extents.size(), trailWords = nameTable + names;
  const std::vector<std::pair<std::string, std::size_t>> cuts = {
      {"header", 100},          {"lead-words", leadWords + 6}, {"entries", records + 30},
      {"extents", extents + 9}, {"names", nameTable + 11},     {"trail-words", trailWords + 5}};
  for (const auto& [part, at] : cuts) {
    CacheBuilder cut = whole;
    cut.truncateTo = at;
    files.emplace_back("cut-in-" + part + ".zcache", cut.Bytes());
  }
  for (const auto& [name, bytes] : files) {
    if (!Write(folder + name, bytes)) {
      std::fprintf(stderr, "make-conformance-corpus: cannot write %s%s\n", folder.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
