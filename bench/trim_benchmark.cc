// Times the growth rule on an index whose entries all lie inside the grown area, so that every row is
// trimmed away: trim-benchmark [ENTRIES] (default 1,000,000).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "index/cache_index.h"

namespace {

zentrel::CacheIndex IndexInsideItsArea(std::uint32_t entries) {
  zentrel::CacheIndex index;
  index.header.setVersion(zentrel::IndexVersionCurrent);
  index.header.setBlockSize(4096);
  index.header.setCapacityBytes(1ull << 40);
  index.header.setIndexAreaBytes(0);  // too small for any index: the save grows it
  index.leadWords.assign(entries, 1);
  index.trailWords.assign(entries, 2);
  index.entries.resize(entries);
  index.names.reserve(entries);
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Each entry one block long, in the first blocks: all inside the area the estimate gives.
    index.entries[i] = {{}, {7, 7}, 4096, 1 + i % 1000};
    index.names.Append(u"name of an entry\0");
  }
  return index;
}

}  // namespace

int main(int count, char** arguments) {
  const auto entries = static_cast<std::uint32_t>(count > 1 ? std::strtoul(arguments[1], nullptr, 10) : 1'000'000);
  zentrel::CacheIndex index = IndexInsideItsArea(entries);
  const auto start = std::chrono::steady_clock::now();
  const bool fits = index.EnsureIndexArea();
  const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!fits || !index.entries.empty()) {
    std::fprintf(stderr, "unexpected: %zu entries left\n", index.entries.size());
    return 1;
  }
  std::printf("trimmed %u of %u entries in %.3f s\n", entries, entries, elapsed);
  return 0;
}
