// Writes the sample cache kept in the repository: make-sample-cache samples/sample.zcache
// With --with-data, the same cache with real data behind its entries (about 1.3 MB), to recover them from.
#include <cstdio>
#include <cstring>

#include "tests/support/cache_builder.h"

int main(int count, char** arguments) {
  const bool withData = count == 3 && std::strcmp(arguments[2], "--with-data") == 0;
  if (count != 2 && !withData) {
    std::fprintf(stderr, "usage: make-sample-cache OUTPUT [--with-data]\n");
    return 2;
  }
  zentrel::testing::CacheBuilder sample = zentrel::testing::SampleCache();
  sample.withEntryData = withData;
  const auto bytes = sample.Bytes();
  std::FILE* out = std::fopen(arguments[1], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
