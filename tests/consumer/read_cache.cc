// Reads a zentrel cache's index through the store, as installed or as a subdirectory, and prints its
// entries and whether a save would go through. It brings its own zentrel::File, over the C library's
// streams, as a program that uses the store does.
#include <zentrel/index.h>

#include <cstdint>
#include <cstdio>

namespace {

class StreamFile final : public zentrel::File {
 public:
  explicit StreamFile(std::FILE* stream) : stream_(stream) {}
  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override {
    transferred = static_cast<std::uint32_t>(std::fread(destination, 1, count, stream_));
    return std::ferror(stream_) == 0;
  }
  bool Write(const void*, std::uint32_t, std::uint32_t& transferred) override {
    transferred = 0;
    return false;  // read only
  }
  bool Seek(std::uint64_t offset) override { return std::fseek(stream_, static_cast<long>(offset), SEEK_SET) == 0; }
  bool SetLength(std::uint64_t) override { return false; }
  bool Flush() override { return false; }

 private:
  std::FILE* stream_;
};

// A name's units without the terminating NUL, as ASCII with \uXXXX for every other unit.
void PrintName(std::u16string_view name) {
  if (!name.empty() && name.back() == u'\0') name.remove_suffix(1);
  for (char16_t unit : name) {
    if (unit >= 0x20 && unit < 0x7F) {
      std::putchar(static_cast<char>(unit));
    } else {
      std::printf("\\u%04x", static_cast<unsigned>(unit));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read-cache CACHE\n");
    return 2;
  }
  std::FILE* stream = std::fopen(argv[1], "rb");
  if (stream == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  StreamFile file(stream);
  zentrel::CacheIndex index;
  zentrel::LoadProblem problem;
  const bool loaded = index.Load(file, problem);
  std::fclose(stream);
  if (!loaded) {
    std::fprintf(stderr, "%s: the index does not load (problem %d)\n", argv[1], static_cast<int>(problem.kind));
    return 1;
  }
  std::printf("%u entries, %u extents, block size %u\n", index.header.entryCount(), index.header.extentCount(),
              index.header.blockSize());
  for (std::size_t row = 0; row < index.entries.size(); ++row) {
    std::printf("%u: block %u, %u bytes, ", static_cast<unsigned>(row), index.entries[row].firstBlock,
                index.entries[row].byteLength);
    PrintName(index.names[row]);
    std::printf("\n");
  }
  zentrel::CacheIndex plan = index.Clone();
  std::printf("a save %s\n", plan.PrepareSave() ? "would go through" : "would be refused");
  return 0;
}
