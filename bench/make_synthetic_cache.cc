// Writes a synthetic cache for the benchmarks:
//
//   make-synthetic-cache OUTPUT ENTRIES [--extents M] [--name-units MIN-MAX] [--inside PERCENT]
//                        [--trailing BYTES] [--seed S] [--entry-data BYTES] [--shift BLOCKS]
//
// ENTRIES entries whose stored names (terminating NUL included) are MIN to MAX units long (20-120 unless
// given), M extents (none unless given), PERCENT of the entries and extents lying wholly inside the area a
// save grows the index area to (none unless given), and BYTES of cache data after the index. With
// --entry-data, the entries get about that many bytes of real data in all, laid out after the rest, for
// recovering them. With --shift, every entry and extent past the grown area lies BLOCKS blocks further on (the
// same cache with those rows moved). Prints the index's length and the first block after the grown area.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tests/support/synthetic_cache.h"

namespace {

using zentrel::bench::CacheOutput;
using zentrel::bench::SyntheticCache;
using zentrel::bench::SyntheticCacheShape;

class FileOutput final : public CacheOutput {
 public:
  explicit FileOutput(std::FILE* file) : file_(file) {}
  bool Append(const std::uint8_t* bytes, std::size_t count) override {
    return std::fwrite(bytes, 1, count, file_) == count;
  }

 private:
  std::FILE* file_;
};

int Usage() {
  std::fprintf(stderr,
               "usage: make-synthetic-cache OUTPUT ENTRIES [--extents M] [--name-units MIN-MAX] "
               "[--inside PERCENT] [--trailing BYTES] [--seed S] [--entry-data BYTES] [--shift BLOCKS]\n");
  return 2;
}

bool ParseNumber(const char* text, std::uint64_t limit, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed > limit || text[0] == '-') return false;
  value = parsed;
  return true;
}

bool ParseRange(const char* text, std::uint16_t& low, std::uint16_t& high) {
  const char* dash = std::strchr(text, '-');
  if (dash == nullptr) return false;
  const std::string first(text, dash);
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (!ParseNumber(first.c_str(), 0xFFFF, a) || !ParseNumber(dash + 1, 0xFFFF, b) || a > b) return false;
  low = static_cast<std::uint16_t>(a);
  high = static_cast<std::uint16_t>(b);
  return true;
}

}  // namespace

int main(int count, char** arguments) {
  if (count < 3) return Usage();
  constexpr std::uint64_t Max32 = std::numeric_limits<std::uint32_t>::max();
  SyntheticCacheShape shape;
  std::uint64_t number = 0;
  if (!ParseNumber(arguments[2], Max32, number)) return Usage();
  shape.entries = static_cast<std::uint32_t>(number);
  for (int i = 3; i < count; i += 2) {
    if (i + 1 >= count) return Usage();
    const std::string option = arguments[i];
    const char* value = arguments[i + 1];
    if (option == "--extents" && ParseNumber(value, Max32, number)) {
      shape.extents = static_cast<std::uint32_t>(number);
    } else if (option == "--name-units" && ParseRange(value, shape.minNameUnits, shape.maxNameUnits)) {
    } else if (option == "--inside" && ParseNumber(value, 100, number)) {
      shape.insidePercent = static_cast<std::uint32_t>(number);
    } else if (option == "--trailing" && ParseNumber(value, std::numeric_limits<std::uint64_t>::max(), number)) {
      shape.trailingBytes = number;
    } else if (option == "--entry-data" && ParseNumber(value, std::numeric_limits<std::uint64_t>::max(), number)) {
      shape.entryDataBytes = number;
    } else if (option == "--shift" && ParseNumber(value, Max32 / 2, number)) {
      shape.shiftBlocks = static_cast<std::uint32_t>(number);
    } else if (option == "--seed" && ParseNumber(value, std::numeric_limits<std::uint64_t>::max(), number)) {
      shape.seed = number;
    } else {
      return Usage();
    }
  }

  const SyntheticCache cache(shape);
  std::FILE* out = std::fopen(arguments[1], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "make-synthetic-cache: cannot create %s\n", arguments[1]);
    return 1;
  }
  FileOutput output(out);
  const bool written = cache.Write(output);
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "make-synthetic-cache: cannot write %s\n", arguments[1]);
    return 1;
  }
  std::printf("index_bytes %llu\ngrown_area_end_block %u\n", static_cast<unsigned long long>(cache.IndexBytes()),
              cache.GrownAreaEnd());
  return 0;
}
