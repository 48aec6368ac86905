// Writes the sample cache kept in the repository: make-sample-cache samples/sample.zcache
// With --with-data, the same cache with real data behind its entries (about 1.3 MB), to recover them from.
// With --hostile-names, the same cache whose names carry markup and script, NULs, controls and a surrogate
// that stands alone, for the page of zentrel-inspect --html to show as text.
// With --every-finding, the sample changed to give a finding of every kind about rows, for the page's
// sentences to be held to the text report's.
// With --one-folder N, instead a cache of N entries of 512 bytes each, a/0 to a/N-1, all in one folder: an
// extraction that takes a while, for a test to swap the folder while it runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/cache_builder.h"

namespace {

zentrel::testing::CacheBuilder OneFolder(std::uint32_t entries) {
  zentrel::testing::CacheBuilder cache;
  cache.blockSize = 512;
  const std::uint32_t firstDataBlock = cache.indexAreaBytes / cache.blockSize;
  for (std::uint32_t i = 0; i < entries; ++i) {
    zentrel::testing::BuilderEntry entry;
    const std::string name = "a/" + std::to_string(i);
    entry.name = zentrel::testing::StoredName(std::u16string(name.begin(), name.end()));
    entry.firstBlock = firstDataBlock + i;
    entry.byteLength = 512;
    cache.entries.push_back(entry);
  }
  cache.withEntryData = true;
  return cache;
}

}  // namespace

int main(int count, char** arguments) {
  const bool withData = count == 3 && std::strcmp(arguments[2], "--with-data") == 0;
  const bool hostileNames = count == 3 && std::strcmp(arguments[2], "--hostile-names") == 0;
  const bool everyFinding = count == 3 && std::strcmp(arguments[2], "--every-finding") == 0;
  const bool oneFolder = count == 4 && std::strcmp(arguments[2], "--one-folder") == 0;
  if (count != 2 && !withData && !hostileNames && !everyFinding && !oneFolder) {
    std::fprintf(
        stderr, "usage: make-sample-cache OUTPUT [--with-data | --hostile-names | --every-finding | --one-folder N]\n");
    return 2;
  }
  zentrel::testing::CacheBuilder sample =
      oneFolder ? OneFolder(static_cast<std::uint32_t>(std::strtoul(arguments[3], nullptr, 10)))
                : zentrel::testing::SampleCache();
  sample.withEntryData = withData || oneFolder;
  if (hostileNames) {
    // Each would run a script of its own if it became markup: the page must show it as the text it is.
    sample.entries[0].name = std::u16string(u"<img src=x onerror=\"window.zentrelInjected='img'\">") + u'\0';
    sample.entries[1].name = std::u16string(u"</script><script>window.zentrelInjected='script'</script>") + u'\0';
    sample.entries[2].name = std::u16string(u"\"><svg onload=\"window.zentrelInjected='svg'\">&amp;\u2028") + u'\0';
    sample.entries[3].name = std::u16string(u"nul\0bell\a esc\x1b[31m \xd800 \u202eexe.txt", 29);  // no terminator
  }
  if (everyFinding) {
    sample.indexAreaBytes = 8192;               // blocks 0-1
    sample.entries[0].firstBlock = 0;           // in the area, and its data inside the index as stored
    sample.entries[2].firstBlock = 103;         // across the end of entry 1 (blocks 100-103)
    sample.entries[3].firstBlock = 0xFFFFFFFF;  // past the capacity and the file's end, at the top
    sample.entries[3].byteLength = 0xFFFFFFFF;
    sample.extents = {{0, 1}, {99, 5}, {0, 2}, {0xFFFFFFF0, 0xFFFFFFFF}};  // in the area, across entry 1 and
                                                                           // extent 0, past the capacity
  }
  const auto bytes = sample.Bytes();
  std::FILE* out = std::fopen(arguments[1], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
