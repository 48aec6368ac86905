#include "inspect/diff/saved_index.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "text/problem_text.h"

namespace zentrel::inspect {
namespace {

// A file in memory for one save and one load.
class MemoryFile final : public File {
 public:
  explicit MemoryFile(std::size_t expectedBytes) { bytes_.reserve(expectedBytes); }

  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override {
    const std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    transferred = static_cast<std::uint32_t>(std::min<std::size_t>(count, available));
    if (transferred != 0) std::memcpy(destination, bytes_.data() + position_, transferred);
    position_ += transferred;
    return true;
  }

  bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) override {
    transferred = 0;
    if (bytes_.size() < position_ + count && !Resize(position_ + count)) return false;
    if (count != 0) std::memcpy(bytes_.data() + position_, source, count);
    position_ += count;
    transferred = count;
    return true;
  }

  bool Seek(std::uint64_t offset) override {
    position_ = offset;
    return true;
  }

  bool SetLength(std::uint64_t length) override { return Resize(length); }

  bool Flush() override { return true; }

  std::optional<std::uint64_t> SizeHint() override { return bytes_.size(); }

 private:
  // The system's own files fail a write when the disk is full; this one when the memory is.
  bool Resize(std::uint64_t length) {
    if (length > bytes_.max_size()) return false;
    try {
      bytes_.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<CacheIndex> IndexAsSaved(const CacheIndex& index, PageMemory& pages, std::string& problem) {
  std::unique_ptr<MemoryFile> file;
  {
    CacheIndex copy = index.Clone();
    SaveProblem refusal;
    if (!copy.PrepareSave(refusal)) {
      problem = "a save would be refused, writing nothing: " + std::string(SaveProblemText(refusal));
      return nullptr;
    }
    // A save writes each name up to its first NUL and adds one to a name without: at most one unit more.
    file = std::make_unique<MemoryFile>(RoundUpToSector(copy.StoredBytes() + 2 * copy.names.size()));
    if (!copy.WritePrepared(*file, pages)) {
      problem = "the saved index does not fit in memory";
      return nullptr;
    }
  }
  auto saved = std::make_unique<CacheIndex>();
  file->Seek(0);
  LoadProblem loadProblem;
  if (!LoadedOrHeaderAlone(saved->Load(*file, loadProblem, pages), loadProblem)) {
    problem = "the saved index could not be read back";
    return nullptr;
  }
  return saved;
}

}  // namespace zentrel::inspect
