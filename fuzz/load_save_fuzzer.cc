// Loads arbitrary bytes as a cache file and, when the load succeeds, saves the index to a file in memory
// and loads that again. Holds the store against the reference account of load and save at each step:
// - the loader accepts exactly the files the reference loads, with the same header and tables, whether
//   or not the file tells its size, and whether or not it is read ahead;
// - the save succeeds exactly when the reference's does, and writes its bytes, padded to a sector;
// - loading the saved file gives the index that the save was given, changed only as a save changes it;
// - the tables a load leaves never hold much more memory than the file could fill.
// Any mismatch aborts, which libFuzzer reports with the input that caused it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/reference_index.h"
#include "index/cache_index.h"
#include "index/format.h"
#include "platform/read_ahead_file.h"
#include "tests/support/memory_file.h"

namespace zentrel {
namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "load-save fuzzer: %s\n", what);
  std::abort();
}

bool SameIndex(const CacheIndex& store, const reference::Index& model) {
  if (store.header.bytes != model.header || store.leadWords != model.leadWords ||
      store.trailWords != model.trailWords || store.entries.size() != model.entries.size() ||
      store.extents.size() != model.extents.size() || store.names.size() != model.names.size()) {
    return false;
  }
  for (std::size_t i = 0; i < model.entries.size(); ++i) {
    if (std::memcmp(&store.entries[i], model.entries[i].data(), sizeof(EntryRecord)) != 0) return false;
    if (store.names[i] != model.names[i]) return false;
  }
  for (std::size_t j = 0; j < model.extents.size(); ++j) {
    if (std::memcmp(&store.extents[j], model.extents[j].data(), sizeof(BlockExtent)) != 0) return false;
  }
  return true;
}

// A table grows only as the file delivers its rows, by at most a few buffers and a few percent beyond them,
// so a few bytes that claim four billion rows cost megabytes, not gigabytes.
void CheckMemoryIsBounded(const CacheIndex& index, std::size_t fileBytes) {
  const std::size_t held = index.leadWords.capacity() * 4 + index.entries.capacity() * sizeof(EntryRecord) +
                           index.extents.capacity() * sizeof(BlockExtent) + index.trailWords.capacity() * 4;
  Check(held <= 4 * fileBytes + 4 * static_cast<std::size_t>(TransferBufferBytes), "tables outgrew the file");
}

// Page memory that hands out the same zero-filled blocks again: the store obtains a transfer buffer for
// each load and save, and fresh pages from the system for each would dominate a run's time.
class RecycledPages final : public PageMemory {
 public:
  void* Obtain(std::size_t bytes) override {
    for (Block& block : blocks_) {
      if (block.inUse) continue;
      block.memory.assign(bytes, 0);
      block.inUse = true;
      return block.memory.data();
    }
    Check(false, "more transfer buffers in use at once than a load or a save obtains");
    return nullptr;
  }
  void GiveBack(void* memory, std::size_t bytes) override {
    for (Block& block : blocks_) {
      if (block.inUse && block.memory.data() == memory) {
        Check(block.memory.size() == bytes, "a transfer buffer given back with another size");
        block.inUse = false;
        return;
      }
    }
    Check(false, "memory given back that was not obtained");
  }
  bool AllGivenBack() const {
    return std::none_of(std::begin(blocks_), std::end(blocks_), [](const Block& block) { return block.inUse; });
  }

 private:
  struct Block {
    std::vector<std::uint8_t> memory;
    bool inUse = false;
  };
  Block blocks_[1];
};

std::uint32_t FlagsOf(const std::vector<std::uint8_t>& file) {
  return reference::Get32(file.data() + 36);
}

}  // namespace
}  // namespace zentrel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zentrel;
  const std::vector<std::uint8_t> input(data, data + size);
  const std::optional<reference::Index> expected = reference::Load(input);
  static RecycledPages pages;

  // Loaded four times: a file that does not tell its size (a pipe, say) must load the same, and so must a
  // file read ahead (in small blocks here, so that short inputs cross many of them).
  CacheIndex index;
  for (const bool reportsSize : {false, true}) {
    for (const bool readAhead : {false, true}) {
      testing::MemoryFile file(input);
      file.reportsSize = reportsSize;
      ReadAheadFile reads(file, readAhead, 0, 1024);
      CacheIndex loading;
      const bool loaded = loading.Load(reads, pages);
      Check(pages.AllGivenBack(), "a load kept its transfer buffer");
      CheckMemoryIsBounded(loading, size);
      Check(loaded == expected.has_value(), "the loader and the reference disagree on loading");
      if (!loaded) return 0;
      Check(SameIndex(loading, *expected), "the loaded index differs from the reference's");
      index = std::move(loading);
    }
  }

  const std::optional<reference::Index> saved = reference::Saved(*expected);
  testing::MemoryFile output;
  Check(index.Save(output, pages) == saved.has_value(), "the writer and the reference disagree on saving");
  Check(pages.AllGivenBack(), "a save kept its transfer buffer");
  if (!saved) return 0;

  const std::vector<std::uint8_t> bytes = reference::Bytes(*saved);
  Check(output.bytes.size() == RoundUpToSector(bytes.size()), "the saved file is not the index padded to a sector");
  Check(std::equal(bytes.begin(), bytes.end(), output.bytes.begin()), "the saved bytes differ from the reference's");
  if (bytes.size() <= static_cast<std::size_t>(TransferBufferBytes)) {
    Check(std::all_of(output.bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size()), output.bytes.end(),
                      [](std::uint8_t b) { return b == 0; }),
          "the padding of a one-buffer index is not zero");
  }
  Check((FlagsOf(output.bytes) & FlagSaveInProgress) == 0, "a finished save left the flag set");

  testing::MemoryFile savedFile(output.bytes);
  CacheIndex reloaded;
  Check(reloaded.Load(savedFile, pages), "the saved file does not load");
  Check(SameIndex(reloaded, *saved), "the saved file loads another index than the save was given");
  return 0;
}
