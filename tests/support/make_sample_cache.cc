// Writes the sample cache kept in the repository: make-sample-cache samples/sample.zcache
// With --with-data, the same cache with real data behind its entries (about 1.3 MB), to recover them from.
// With --hostile-names, the same cache whose names carry markup and script, NULs, controls and a surrogate
// that stands alone, for the page of zentrel-inspect --html to show as text.
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/cache_builder.h"

int main(int count, char** arguments) {
  const bool withData = count == 3 && std::strcmp(arguments[2], "--with-data") == 0;
  const bool hostileNames = count == 3 && std::strcmp(arguments[2], "--hostile-names") == 0;
  if (count != 2 && !withData && !hostileNames) {
    std::fprintf(stderr, "usage: make-sample-cache OUTPUT [--with-data | --hostile-names]\n");
    return 2;
  }
  zentrel::testing::CacheBuilder sample = zentrel::testing::SampleCache();
  sample.withEntryData = withData;
  if (hostileNames) {
    // Each would run a script of its own if it became markup: the page must show it as the text it is.
    sample.entries[0].name = std::u16string(u"<img src=x onerror=\"window.zentrelInjected='img'\">") + u'\0';
    sample.entries[1].name = std::u16string(u"</script><script>window.zentrelInjected='script'</script>") + u'\0';
    sample.entries[2].name = std::u16string(u"\"><svg onload=\"window.zentrelInjected='svg'\">&amp;\u2028") + u'\0';
    sample.entries[3].name = std::u16string(u"nul\0bell\a esc\x1b[31m \xd800 \u202eexe.txt", 29);  // no terminator
  }
  const auto bytes = sample.Bytes();
  std::FILE* out = std::fopen(arguments[1], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
