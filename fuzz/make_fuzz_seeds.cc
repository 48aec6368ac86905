// Writes the fuzz target's seed corpus kept in the repository: make-fuzz-seeds fuzz/corpus
// Each seed is a small cache made by the fixture builder that leads the target down one path of the
// load or the save; the fuzzer finds its way from them to the rest.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"

namespace {

using zentrel::testing::CacheBuilder;
using zentrel::testing::SampleCache;
using zentrel::testing::StoredName;

struct Seed {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

CacheBuilder Sample() {
  CacheBuilder cache = SampleCache();
  cache.trailingData.clear();
  return cache;
}

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  const auto add = [&](const char* name, const CacheBuilder& cache) { seeds.push_back({name, cache.Bytes()}); };

  // The sample with one thing changed.
  const auto variant = [&](const char* name, auto change) {
    CacheBuilder cache = Sample();
    change(cache);
    add(name, cache);
  };

  add("sample", Sample());
  variant("short-header", [](CacheBuilder& c) {
    c.version = 0x10016;
    c.shortHeader = true;
  });
  variant("unknown-version", [](CacheBuilder& c) { c.version = 0x10018; });
  variant("zero-block-size", [](CacheBuilder& c) { c.blockSize = 0; });
  variant("zero-capacity", [](CacheBuilder& c) { c.capacityBytes = 0; });
  variant("area-beyond-32-bits", [](CacheBuilder& c) { c.blockSize = 0x40000000; });
  variant("usage-beyond-32-bits", [](CacheBuilder& c) { c.capacityBytes = 1; });
  variant("four-billion-entries", [](CacheBuilder& c) { c.entryCountOverride = 0xFFFFFFFF; });
  variant("four-billion-extents", [](CacheBuilder& c) { c.extentCountOverride = 0xFFFFFFFF; });
  add("empty-index", CacheBuilder());

  CacheBuilder names;
  for (const std::u16string& name : {std::u16string(), StoredName(u"plain"), std::u16string(u"no terminator"),
                                     std::u16string(u"two\0parts\0", 10), std::u16string(1, u'\0')}) {
    names.entries.push_back({.byteLength = 4096, .firstBlock = 1000, .name = name});
  }
  add("names", names);

  // With 512-byte blocks the grown area ends at block 101: entries ending there, one block later, of no
  // length, and two in a row inside the area; extents alike.
  CacheBuilder trims;
  trims.blockSize = 512;
  trims.indexAreaBytes = 0;
  trims.capacityBytes = 1 << 20;
  for (const auto& [firstBlock, byteLength] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {1, 512}, {2, 1000}, {99, 1024}, {100, 1024}, {50, 0}, {101, 4096}, {0xFFFFFFF0, 0xFFFFFFFF}}) {
    trims.entries.push_back({.trimmedWords = {7, 9}, .byteLength = byteLength, .firstBlock = firstBlock,
                             .name = StoredName(u"t")});
  }
  trims.extents = {{5, 3}, {99, 5}, {100, 1}, {101, 2}, {0xFFFFFFFF, 0xFFFFFFFF}};
  add("trims", trims);

  Seed cut{"ends-inside-its-last-sector", Sample().Bytes()};
  cut.bytes.resize(cut.bytes.size() - 3);
  seeds.push_back(cut);
  return seeds;
}

}  // namespace

int main(int count, char** arguments) {
  if (count != 2) {
    std::fprintf(stderr, "usage: make-fuzz-seeds DIRECTORY\n");
    return 2;
  }
  for (const Seed& seed : Seeds()) {
    const std::string path = std::string(arguments[1]) + "/" + seed.name + ".zcache";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 1;
    const bool written = std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), out) == seed.bytes.size();
    if (std::fclose(out) != 0 || !written) return 1;
  }
  return 0;
}
