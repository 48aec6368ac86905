// The same as read_cache.c, written in C++ as a C++ project uses the C interface: the handle owned by a
// unique_ptr, the name as a string_view. Built as C++23 where the compiler has it: the library's flags
// choose no language standard for the consumer.
#include <zentrel/zentrel.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

struct CloseIndex {
  void operator()(zentrel_index* index) const { zentrel_close(index); }
};
using Index = std::unique_ptr<zentrel_index, CloseIndex>;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read-cache CACHE\n");
    return 2;
  }
  zentrel_index* opened = nullptr;
  const zentrel_status status = zentrel_open(argv[1], &opened);
  const Index index(opened);
  zentrel_header header{};
  header.struct_size = sizeof header;
  if (status == ZENTREL_UNKNOWN_VERSION && zentrel_get_header(index.get(), &header) == ZENTREL_OK) {
    std::printf("%s: version %#x, %lu rows read\n", zentrel_status_text(status), static_cast<unsigned>(header.version),
                static_cast<unsigned long>(zentrel_entry_count(index.get())));
    return 1;
  }
  if (status != ZENTREL_OK) {
    std::printf("%s: %s\n", zentrel_status_text(status), zentrel_last_error(index.get()));
    return 1;
  }
  zentrel_get_header(index.get(), &header);
  std::printf("%lu entries, %lu extents, block size %u\n", static_cast<unsigned long>(zentrel_entry_count(index.get())),
              static_cast<unsigned long>(zentrel_extent_count(index.get())), static_cast<unsigned>(header.block_size));
  for (std::size_t row = 0; row < zentrel_entry_count(index.get()); ++row) {
    zentrel_entry entry{};
    entry.struct_size = sizeof entry;
    zentrel_get_entry(index.get(), row, &entry);
    const std::string_view name(entry.name, entry.name_bytes);
    std::printf("%lu: block %u, %u bytes, %.*s\n", static_cast<unsigned long>(row),
                static_cast<unsigned>(entry.first_block), static_cast<unsigned>(entry.byte_length),
                static_cast<int>(name.size()), name.data());
  }
  zentrel_plan plan{};
  plan.struct_size = sizeof plan;
  if (zentrel_plan_save(index.get(), &plan) == ZENTREL_OK) {
    if (plan.refused) {
      std::printf("a save would be refused: %s\n", zentrel_last_error(index.get()));
    } else {
      std::printf("a save would go through\n");
    }
  }
  return 0;
}
