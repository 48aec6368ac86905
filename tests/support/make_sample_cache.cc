// Writes the sample cache kept in the repository: make-sample-cache samples/sample.zcache
#include <cstdio>

#include "tests/support/cache_builder.h"

int main(int count, char** arguments) {
  if (count != 2) {
    std::fprintf(stderr, "usage: make-sample-cache OUTPUT\n");
    return 2;
  }
  const auto bytes = zentrel::testing::SampleCache().Bytes();
  std::FILE* out = std::fopen(arguments[1], "wb");
  if (out == nullptr) return 1;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
